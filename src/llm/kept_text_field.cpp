#include "llm/kept_text_field.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string.h>
#include <system_error>

#include "support/text.h"

namespace quorvex::llm {
namespace {

bool read_escaped_unit(std::string_view text, std::size_t at, std::uint32_t& unit) {
  if (at + 4 > text.size()) return false;
  const char* end = text.data() + at + 4;
  const auto read = std::from_chars(text.data() + at, end, unit, 16);
  return read.ec == std::errc() && read.ptr == end;
}

// Hands `chunk` the bytes the escaped body of a JSON string stands for, in order, runs without escapes
// whole; false when `chunk` refuses one or the body is not well formed. Reading and comparing a field both
// go through it, so a field found equal is read back as it was.
template <typename Chunk>
bool unescape_string_body(std::string_view escaped, Chunk&& chunk) {
  std::size_t at = 0;
  while (at < escaped.size()) {
    const void* found = std::memchr(escaped.data() + at, '\\', escaped.size() - at);
    const std::size_t end = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - escaped.data())
                                             : escaped.size();
    if (end > at && !chunk(escaped.substr(at, end - at))) return false;
    if (end == escaped.size()) return true;
    if (end + 1 >= escaped.size()) return false;
    at = end + 2;
    char one = 0;
    switch (escaped[end + 1]) {
      case '"': one = '"'; break;
      case '\\': one = '\\'; break;
      case '/': one = '/'; break;
      case 'b': one = '\b'; break;
      case 'f': one = '\f'; break;
      case 'n': one = '\n'; break;
      case 'r': one = '\r'; break;
      case 't': one = '\t'; break;
      case 'u': {
        std::uint32_t point = 0;
        if (!read_escaped_unit(escaped, at, point)) return false;
        at += 4;
        if (point >= 0xDC00 && point <= 0xDFFF) return false;
        if (point >= 0xD800 && point <= 0xDBFF) {
          std::uint32_t low = 0;
          if (at + 2 > escaped.size() || escaped[at] != '\\' || escaped[at + 1] != 'u' ||
              !read_escaped_unit(escaped, at + 2, low) || low < 0xDC00 || low > 0xDFFF) {
            return false;
          }
          at += 6;
          point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        }
        std::string bytes;  // at most four: held in the string itself
        append_utf8(bytes, static_cast<char32_t>(point));
        if (!chunk(std::string_view(bytes))) return false;
        continue;
      }
      default:
        return false;
    }
    if (!chunk(std::string_view(&one, 1))) return false;
  }
  return true;
}

bool body_reads_as(std::string_view escaped, std::string_view value) {
  if (value.size() > escaped.size()) return false;  // an escape never writes fewer bytes than it stands for
  std::size_t matched = 0;
  const bool whole = unescape_string_body(escaped, [&](std::string_view chunk) {
    if (chunk.size() > value.size() - matched || std::memcmp(chunk.data(), value.data() + matched, chunk.size()) != 0) {
      return false;
    }
    matched += chunk.size();
    return true;
  });
  return whole && matched == value.size();
}

// How the wire's writer (the JSON library's dump, UTF-8 kept as it is) writes `byte` inside a string: into
// `escape` when escaped, true; false when written as it is.
bool escaped_byte(unsigned char byte, std::string& escape) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '"': escape = "\\\""; return true;
    case '\\': escape = "\\\\"; return true;
    case '\b': escape = "\\b"; return true;
    case '\f': escape = "\\f"; return true;
    case '\n': escape = "\\n"; return true;
    case '\r': escape = "\\r"; return true;
    case '\t': escape = "\\t"; return true;
    default: break;
  }
  if (byte >= 0x20) return false;
  escape = "\\u00";
  escape += kHex[byte >> 4];
  escape += kHex[byte & 0xF];
  return true;
}

// Calls `run` with the pieces of `value` as the writer writes it inside a string, in order: runs of bytes
// written as they are, and each escape; stops (false) when `run` refuses one.
template <typename Run>
bool for_each_written_piece(std::string_view value, Run&& run) {
  std::string escape;
  std::size_t at = 0;
  while (at < value.size()) {
    std::size_t end = at;
    while (end < value.size() && !escaped_byte(static_cast<unsigned char>(value[end]), escape)) ++end;
    if (end > at && !run(value.substr(at, end - at))) return false;
    if (end == value.size()) return true;
    if (!run(std::string_view(escape))) return false;
    at = end + 1;
  }
  return true;
}

// The size of the escaped body `value` is written as, when `text` holds that body from `at` on, followed by
// the closing quote; npos when it does not.
std::size_t written_body_size_at(std::string_view text, std::size_t at, std::string_view value) {
  std::size_t size = 0;
  const bool whole = for_each_written_piece(value, [&](std::string_view piece) {
    if (at + size + piece.size() > text.size() ||
        std::memcmp(text.data() + at + size, piece.data(), piece.size()) != 0) {
      return false;
    }
    size += piece.size();
    return true;
  });
  if (!whole || at + size >= text.size() || text[at + size] != '"') return std::string_view::npos;
  return size;
}

// The opening quote and the first pieces of `value` as the writer writes them: a needle of a few dozen bytes
// however long the value is.
std::string written_opening(std::string_view value) {
  constexpr std::size_t kOpeningBytes = 48;
  std::string opening = "\"";
  for_each_written_piece(value.substr(0, kOpeningBytes), [&opening](std::string_view piece) {
    opening.append(piece);
    return true;
  });
  return opening;
}

// The place of the escaped body of `value`, as the writer writes it and reading back as `value`, in `text`
// at or after `from`; npos when there is none. Its size in `size`.
std::size_t body_place(std::string_view opening, std::string_view value, std::string_view text, std::size_t from,
                       std::size_t& size) {
  while (from <= text.size()) {
    const void* found = ::memmem(text.data() + from, text.size() - from, opening.data(), opening.size());
    if (found == nullptr) return std::string_view::npos;
    const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    const std::size_t body = written_body_size_at(text, quote + 1, value);
    if (body != std::string_view::npos && body_reads_as(text.substr(quote + 1, body), value)) {
      size = body;
      return quote + 1;
    }
    from = quote + 1;
  }
  return std::string_view::npos;
}

std::uint32_t offset_of(std::size_t offset) {
  if (offset > UINT32_MAX) throw std::length_error("a kept message's text is too long");
  return static_cast<std::uint32_t>(offset);
}

}  // namespace

KeptTextField KeptTextField::of(std::string_view value, std::string_view text, std::pmr::string& held,
                                std::size_t& cursor) {
  KeptTextField field;
  if (value.empty()) return field;
  if (text.size() <= UINT32_MAX) {
    // The body's place in the text, found by its opening as the wire's writer writes it and compared piece by
    // piece: the value is never written out whole a second time nor searched for as one long needle.
    const std::string opening = written_opening(value);
    std::size_t size = 0;
    std::size_t at = body_place(opening, value, text, cursor, size);
    if (at == std::string_view::npos && cursor != 0) at = body_place(opening, value, text, 0, size);
    if (at != std::string_view::npos) {
      field.at_ = static_cast<std::uint32_t>(at);
      field.size_ = static_cast<std::uint32_t>(size);
      cursor = at + field.size_;
      return field;
    }
  }
  return copied(value, held);
}

KeptTextField KeptTextField::in_text_at(std::size_t at, std::size_t size) {
  KeptTextField field;
  if (size == 0) return field;
  static_cast<void>(offset_of(at + size));
  field.at_ = offset_of(at);
  field.size_ = offset_of(size);
  return field;
}

KeptTextField KeptTextField::copied(std::string_view value, std::pmr::string& held) {
  KeptTextField field;
  if (value.empty()) return field;
  field.in_text_ = false;
  field.at_ = offset_of(held.size());
  field.size_ = offset_of(value.size());
  // The own copies' string is read back by offsets of 32 bits: its end must fit too.
  static_cast<void>(offset_of(held.size() + value.size()));
  held.append(value);
  return field;
}

std::string KeptTextField::read(std::string_view text, std::string_view held) const {
  if (!in_text()) return std::string(held.substr(at_, size_));
  std::string value;
  const std::string_view body = text.substr(at_, size_);
  value.reserve(body.size());
  unescape_string_body(body, [&value](std::string_view chunk) {
    value.append(chunk);
    return true;
  });
  return value;
}

bool KeptTextField::equals(std::string_view value, std::string_view text, std::string_view held) const {
  if (!in_text()) return held.substr(at_, size_) == value;
  return body_reads_as(text.substr(at_, size_), value);
}

}  // namespace quorvex::llm
