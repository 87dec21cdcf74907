#include "llm/kept_text_field.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string.h>
#include <system_error>

#include "support/json.h"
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

// The place of the escaped body of `quoted` (a JSON string, quotes and all) in `text` at or after `from`
// that reads back as `value`, or npos.
std::size_t body_place(std::string_view quoted, std::string_view value, std::string_view text, std::size_t from) {
  if (from > text.size()) return std::string_view::npos;
  const void* found = ::memmem(text.data() + from, text.size() - from, quoted.data(), quoted.size());
  if (found == nullptr) return std::string_view::npos;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
  return body_reads_as(text.substr(at, quoted.size() - 2), value) ? at : std::string_view::npos;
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
    // The string as the wire's writer writes it, quotes and all, then its body's place in the text.
    const std::string quoted = Json(std::string(value)).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::size_t at = body_place(quoted, value, text, cursor);
    if (at == std::string_view::npos && cursor != 0) at = body_place(quoted, value, text, 0);
    if (at != std::string_view::npos) {
      field.at_ = static_cast<std::uint32_t>(at);
      field.size_ = static_cast<std::uint32_t>(quoted.size() - 2);
      cursor = at + field.size_;
      return field;
    }
  }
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
