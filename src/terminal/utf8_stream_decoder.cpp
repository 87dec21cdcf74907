#include "terminal/utf8_stream_decoder.h"

#include <cstdint>
#include <cstring>

#include "support/text.h"

namespace quorvex::terminal {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes from `pos` form the start of a well-formed sequence (0 when the first byte cannot begin
// one).
std::size_t well_formed_prefix(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  std::size_t taken = 1;
  while (taken < length && pos + taken < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos + taken]);
    const unsigned char min = taken == 1 ? low : 0x80;
    const unsigned char max = taken == 1 ? high : 0xBF;
    if (byte < min || byte > max) break;
    ++taken;
  }
  return taken;
}

// Where the first byte at or past `pos` that is not ASCII lies (text.size() when none is), eight bytes at
// a time.
std::size_t first_non_ascii(std::string_view text, std::size_t pos) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (pos + sizeof(std::uint64_t) <= text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if ((word & kHighBits) != 0) break;
    pos += sizeof word;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

std::string Utf8StreamDecoder::decode(std::string_view bytes) { return std::string(decode_view(bytes)); }

std::string_view Utf8StreamDecoder::decode_view(std::string_view bytes) {
  std::string input;
  std::string_view text = bytes;
  if (!pending_.empty()) {
    input = std::move(pending_);
    input.append(bytes);
    pending_.clear();
    text = input;
  }
  std::size_t pos = first_non_ascii(text, 0);
  // Whole characters that need no change are handed back as they came.
  while (pos < text.size()) {
    char32_t code = 0;
    const std::size_t length = decode_utf8_at(text, pos, code);
    if (length == 0) break;
    pos = first_non_ascii(text, pos + length);
  }
  if (pos == text.size()) {
    if (input.empty()) return bytes;
    decoded_ = std::move(input);
    return decoded_;
  }
  std::string& out = decoded_;
  out.clear();
  out.reserve(text.size());
  std::size_t run_start = 0;  // start of the well-formed run not yet copied
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      pos = first_non_ascii(text, pos);
      continue;
    }
    char32_t code = 0;
    const std::size_t length = decode_utf8_at(text, pos, code);
    if (length > 0) {
      pos += length;
      continue;
    }
    out.append(text.substr(run_start, pos - run_start));
    const std::size_t prefix = well_formed_prefix(text, pos);
    if (prefix > 0 && pos + prefix == text.size()) {
      pending_.assign(text.substr(pos));  // a character the next piece completes
      return out;
    }
    out.append(kReplacement);
    pos += prefix > 0 ? prefix : 1;
    run_start = pos;
  }
  out.append(text.substr(run_start));
  return out;
}

std::string Utf8StreamDecoder::finish() {
  if (pending_.empty()) return {};
  pending_.clear();
  return std::string(kReplacement);
}

}  // namespace quorvex::terminal
