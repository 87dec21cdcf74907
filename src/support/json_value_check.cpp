#include "support/json_value_check.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quorvex {
namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_json_digit(char c) { return c >= '0' && c <= '9'; }
bool is_json_hex(char c) { return is_json_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

unsigned json_hex_value(char c) {
  if (is_json_digit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

class JsonValueChecker {
 public:
  JsonValueChecker(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  bool whole() {
    if (!text_.empty() && static_cast<unsigned char>(text_[0]) == 0xEF) {
      if (text_.size() < 3 || static_cast<unsigned char>(text_[1]) != 0xBB ||
          static_cast<unsigned char>(text_[2]) != 0xBF) {
        return false;
      }
      at_ = 3;
    }
    skip_space();
    if (!value(0)) return false;
    skip_space();
    return at_ == text_.size();
  }

 private:
  bool more() const { return at_ < text_.size(); }
  char peek() const { return text_[at_]; }
  void skip_space() {
    while (more() && is_json_space(peek())) ++at_;
  }

  bool value(std::size_t depth) {
    if (!more()) return false;
    switch (peek()) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool object(std::size_t depth) {
    if (depth > max_depth_) return false;
    ++at_;
    skip_space();
    if (more() && peek() == '}') {
      ++at_;
      return true;
    }
    while (true) {
      if (!more() || peek() != '"' || !string()) return false;
      skip_space();
      if (!more() || peek() != ':') return false;
      ++at_;
      skip_space();
      if (!value(depth)) return false;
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

  bool array(std::size_t depth) {
    if (depth > max_depth_) return false;
    ++at_;
    skip_space();
    if (more() && peek() == ']') {
      ++at_;
      return true;
    }
    while (true) {
      if (!value(depth)) return false;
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

  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Four hexadecimal digits at the cursor, read into `unit`.
  bool code_unit(unsigned& unit) {
    if (text_.size() - at_ < 4) return false;
    unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text_[at_ + i];
      if (!is_json_hex(c)) return false;
      unit = unit * 16 + json_hex_value(c);
    }
    at_ += 4;
    return true;
  }

  bool escape() {
    if (!more()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        return true;
      case 'u': {
        unsigned unit = 0;
        if (!code_unit(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit < 0xD800 || unit > 0xDBFF) return true;
        if (text_.size() - at_ < 2 || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
        at_ += 2;
        unsigned low = 0;
        return code_unit(low) && low >= 0xDC00 && low <= 0xDFFF;
      }
      default:
        return false;
    }
  }

  // A well-formed UTF-8 sequence of two or more bytes at the cursor (Unicode's table: no overlong forms,
  // no surrogates, nothing past U+10FFFF).
  bool sequence() {
    const auto byte = [this](std::size_t offset) { return static_cast<unsigned char>(text_[at_ + offset]); };
    const auto continuation = [](unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
      return b >= low && b <= high;
    };
    const std::size_t left = text_.size() - at_;
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = left >= 2 && continuation(byte(1)) ? 2 : 0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      length = left >= 3 && continuation(byte(1), low, high) && continuation(byte(2)) ? 3 : 0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      length = left >= 4 && continuation(byte(1), low, high) && continuation(byte(2)) && continuation(byte(3)) ? 4 : 0;
    }
    at_ += length;
    return length != 0;
  }

  bool string() {
    ++at_;  // the opening quote
    while (more()) {
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte < 0x20) return false;
      if (byte == '\\') {
        ++at_;
        if (!escape()) return false;
      } else if (byte >= 0x80) {
        if (!sequence()) return false;
      } else {
        ++at_;
      }
    }
    return false;
  }

  bool number() {
    const std::size_t start = at_;
    bool fraction_or_exponent = false;
    if (more() && peek() == '-') ++at_;
    if (!more() || !is_json_digit(peek())) return false;
    if (peek() == '0') {
      ++at_;
    } else {
      while (more() && is_json_digit(peek())) ++at_;
    }
    if (more() && peek() == '.') {
      fraction_or_exponent = true;
      ++at_;
      if (!more() || !is_json_digit(peek())) return false;
      while (more() && is_json_digit(peek())) ++at_;
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      fraction_or_exponent = true;
      ++at_;
      if (more() && (peek() == '+' || peek() == '-')) ++at_;
      if (!more() || !is_json_digit(peek())) return false;
      while (more() && is_json_digit(peek())) ++at_;
    }
    return finite(text_.substr(start, at_ - start), fraction_or_exponent);
  }

  // Whether the number reads as the library reads it, as an integer or else a finite double (an integer
  // past 64 bits is read as a double, which a long enough one overflows).
  static bool finite(std::string_view token, bool fraction_or_exponent) {
    const bool negative = token.front() == '-';
    if (!fraction_or_exponent && token.size() - (negative ? 1 : 0) <= 18) return true;
    // As the library does: the text with the locale's decimal point, read by strtod.
    std::string copy(token);
    const char point = *std::localeconv()->decimal_point;
    for (char& c : copy) {
      if (c == '.') c = point;
    }
    if (!fraction_or_exponent) {
      char* end = nullptr;
      errno = 0;
      if (negative) {
        (void)std::strtoll(copy.c_str(), &end, 10);
      } else {
        (void)std::strtoull(copy.c_str(), &end, 10);
      }
      if (errno == 0) return true;
    }
    char* end = nullptr;
    return std::isfinite(std::strtod(copy.c_str(), &end));
  }

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t at_ = 0;
};

}  // namespace

bool is_one_json_value(std::string_view text, std::size_t max_depth) { return JsonValueChecker(text, max_depth).whole(); }

}  // namespace quorvex
