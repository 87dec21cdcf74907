#include "support/json_read.h"

#include <cstdint>
#include <string>
#include <utility>

#include "support/text.h"

namespace quorvex {
namespace {

bool is_read_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_read_digit(char c) { return c >= '0' && c <= '9'; }

int read_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class JsonValueReader {
 public:
  explicit JsonValueReader(std::string_view text) : text_(text) {}

  std::optional<Json> whole() {
    if (!text_.empty() && static_cast<unsigned char>(text_[0]) == 0xEF) {
      if (text_.size() < 3 || static_cast<unsigned char>(text_[1]) != 0xBB ||
          static_cast<unsigned char>(text_[2]) != 0xBF) {
        return std::nullopt;
      }
      at_ = 3;
    }
    skip_space();
    Json value;
    if (!read_value(value, 0)) return std::nullopt;
    skip_space();
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool more() const { return at_ < text_.size(); }
  char peek() const { return text_[at_]; }
  void skip_space() {
    while (more() && is_read_space(peek())) ++at_;
  }

  bool read_value(Json& out, std::size_t depth) {
    if (!more()) return false;
    switch (peek()) {
      case '{': return read_object(out, depth + 1);
      case '[': return read_array(out, depth + 1);
      case '"': {
        out = Json::string_t();
        return read_string(out.get_ref<Json::string_t&>());
      }
      case 't': return read_literal("true", out, Json(true));
      case 'f': return read_literal("false", out, Json(false));
      case 'n': return read_literal("null", out, Json(nullptr));
      default: return read_number(out);
    }
  }

  bool read_object(Json& out, std::size_t depth) {
    if (depth > kJsonReadDepth) return false;
    out = Json::object();
    Json::object_t& members = out.get_ref<Json::object_t&>();
    ++at_;
    skip_space();
    if (more() && peek() == '}') {
      ++at_;
      return true;
    }
    std::string key;
    while (true) {
      if (!more() || peek() != '"') return false;
      key.clear();
      if (!read_string(key)) return false;
      skip_space();
      if (!more() || peek() != ':') return false;
      ++at_;
      skip_space();
      if (!read_value(members[key], depth)) return false;
      skip_space();
      if (!more()) return false;
      if (peek() == '}') {
        ++at_;
        return true;
      }
      if (peek() != ',') return false;
      ++at_;
      skip_space();
    }
  }

  bool read_array(Json& out, std::size_t depth) {
    if (depth > kJsonReadDepth) return false;
    out = Json::array();
    Json::array_t& elements = out.get_ref<Json::array_t&>();
    ++at_;
    skip_space();
    if (more() && peek() == ']') {
      ++at_;
      return true;
    }
    while (true) {
      if (!read_value(elements.emplace_back(), depth)) return false;
      skip_space();
      if (!more()) return false;
      if (peek() == ']') {
        ++at_;
        return true;
      }
      if (peek() != ',') return false;
      ++at_;
      skip_space();
    }
  }

  bool read_literal(std::string_view word, Json& out, Json value) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    out = std::move(value);
    return true;
  }

  // Four hexadecimal digits at the cursor.
  bool code_unit(std::uint32_t& unit) {
    if (text_.size() - at_ < 4) return false;
    unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int digit = read_hex_digit(text_[at_ + i]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    at_ += 4;
    return true;
  }

  bool escape(std::string& out) {
    if (!more()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': {
        std::uint32_t unit = 0;
        if (!code_unit(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit < 0xD800 || unit > 0xDBFF) {
          append_utf8(out, static_cast<char32_t>(unit));
          return true;
        }
        if (text_.size() - at_ < 2 || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
        at_ += 2;
        std::uint32_t low = 0;
        if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
        append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        return true;
      }
      default:
        return false;
    }
  }

  // The length of the well-formed UTF-8 sequence of two or more bytes at the cursor (Unicode's table: no
  // overlong forms, no surrogates, nothing past U+10FFFF); 0 when there is none.
  std::size_t sequence() const {
    const auto byte = [this](std::size_t offset) { return static_cast<unsigned char>(text_[at_ + offset]); };
    const auto continuation = [](unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
      return b >= low && b <= high;
    };
    const std::size_t left = text_.size() - at_;
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      return left >= 3 && continuation(byte(1), low, high) && continuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      return left >= 4 && continuation(byte(1), low, high) && continuation(byte(2)) && continuation(byte(3)) ? 4
                                                                                                              : 0;
    }
    return 0;
  }

  // The string whose opening quote is at the cursor, decoded onto `out`; runs of plain bytes copied whole.
  bool read_string(std::string& out) {
    ++at_;  // the opening quote
    std::size_t run = at_;
    while (more()) {
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
        ++at_;
        continue;
      }
      if (byte >= 0x80) {
        const std::size_t length = sequence();
        if (length == 0) return false;
        at_ += length;
        continue;
      }
      out.append(text_.data() + run, at_ - run);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte < 0x20) return false;
      ++at_;  // the backslash
      if (!escape(out)) return false;
      run = at_;
    }
    return false;
  }

  bool read_number(Json& out) {
    const std::size_t start = at_;
    bool integer = true;
    if (more() && peek() == '-') ++at_;
    if (!more() || !is_read_digit(peek())) return false;
    if (peek() == '0') {
      ++at_;
    } else {
      while (more() && is_read_digit(peek())) ++at_;
    }
    if (more() && peek() == '.') {
      integer = false;
      ++at_;
      if (!more() || !is_read_digit(peek())) return false;
      while (more() && is_read_digit(peek())) ++at_;
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      ++at_;
      if (more() && (peek() == '+' || peek() == '-')) ++at_;
      if (!more() || !is_read_digit(peek())) return false;
      while (more() && is_read_digit(peek())) ++at_;
    }
    const std::string_view token = text_.substr(start, at_ - start);
    const bool negative = token.front() == '-';
    if (integer && token.size() - (negative ? 1 : 0) <= 18) {
      // Fits a signed 64-bit integer: the library keeps a negative one signed and any other unsigned.
      std::int64_t magnitude = 0;
      for (char c : token.substr(negative ? 1 : 0)) magnitude = magnitude * 10 + (c - '0');
      if (negative) {
        out = Json(static_cast<Json::number_integer_t>(-magnitude));
      } else {
        out = Json(static_cast<Json::number_unsigned_t>(magnitude));
      }
      return true;
    }
    // Long integers and fractions as the library reads them (its locale-aware strtod, its overflow rules).
    Json number = Json::parse(token, nullptr, false);
    if (number.is_discarded() || !number.is_number()) return false;
    out = std::move(number);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<Json> read_json_value(std::string_view text) { return JsonValueReader(text).whole(); }

}  // namespace quorvex
