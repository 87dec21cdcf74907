#pragma once
// The strict JSON grammar the library's parse holds a text to, walked in one pass over the text and
// handing what it reads to a sink: a UTF-8 byte order mark at the very start skipped, whitespace around
// the value, strings of well-formed UTF-8 with their escapes and surrogate pairs, numbers in JSON's form
// (the sink says whether one stays finite), arrays and objects nested at most `max_depth` deep.
//
// A sink names where a value goes (`Slot`), where a string's bytes go (`Text`) and the containers being
// filled (`Members`, `Elements`), and is called as the walk goes:
//   Members object(Slot), Slot member(Members, Text key), Elements array(Slot), Slot element(Elements),
//   Text text(Slot) for a string value, Text key() for a member's name, append(Text, const char*, size),
//   push(Text, char), code_point(Text, char32_t), literal(Slot, bool / nullptr), bool number(Slot,
//   std::string_view token, bool integer).
// A sink that builds nothing makes the walk a check; one that builds makes it a reader.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json_plain_run.h"

namespace quorvex {

template <typename Sink>
class JsonGrammar {
 public:
  using Slot = typename Sink::Slot;

  JsonGrammar(std::string_view text, std::size_t max_depth, Sink& sink)
      : text_(text), max_depth_(max_depth), sink_(sink) {}

  // Whether the whole text is one value, read into `root`.
  bool whole(Slot root) {
    if (!text_.empty() && static_cast<unsigned char>(text_[0]) == 0xEF) {
      if (text_.size() < 3 || static_cast<unsigned char>(text_[1]) != 0xBB ||
          static_cast<unsigned char>(text_[2]) != 0xBF) {
        return false;
      }
      at_ = 3;
    }
    skip_space();
    if (!value(root, 0)) return false;
    skip_space();
    return at_ == text_.size();
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool more() const { return at_ < text_.size(); }
  char peek() const { return text_[at_]; }
  void skip_space() {
    while (more() && is_space(peek())) ++at_;
  }
  void skip_digits() {
    while (more() && is_digit(peek())) ++at_;
  }

  bool value(Slot out, std::size_t depth) {
    if (!more()) return false;
    switch (peek()) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': return string(sink_.text(out));
      case 't': return literal("true", out, true);
      case 'f': return literal("false", out, false);
      case 'n': return literal("null", out, nullptr);
      default: return number(out);
    }
  }

  bool object(Slot out, std::size_t depth) {
    if (depth > max_depth_) return false;
    auto members = sink_.object(out);
    ++at_;
    skip_space();
    if (more() && peek() == '}') {
      ++at_;
      return true;
    }
    while (true) {
      if (!more() || peek() != '"') return false;
      auto key = sink_.key();
      if (!string(key)) return false;
      skip_space();
      if (!more() || peek() != ':') return false;
      ++at_;
      skip_space();
      if (!value(sink_.member(members, key), depth)) return false;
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

  bool array(Slot out, std::size_t depth) {
    if (depth > max_depth_) return false;
    auto elements = sink_.array(out);
    ++at_;
    skip_space();
    if (more() && peek() == ']') {
      ++at_;
      return true;
    }
    while (true) {
      if (!value(sink_.element(elements), depth)) return false;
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

  template <typename Literal>
  bool literal(std::string_view word, Slot out, Literal value) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    sink_.literal(out, value);
    return true;
  }

  // Four hexadecimal digits at the cursor.
  bool code_unit(std::uint32_t& unit) {
    if (text_.size() - at_ < 4) return false;
    unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int digit = hex_digit(text_[at_ + i]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    at_ += 4;
    return true;
  }

  template <typename Text>
  bool escape(Text out) {
    if (!more()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"': sink_.push(out, '"'); return true;
      case '\\': sink_.push(out, '\\'); return true;
      case '/': sink_.push(out, '/'); return true;
      case 'b': sink_.push(out, '\b'); return true;
      case 'f': sink_.push(out, '\f'); return true;
      case 'n': sink_.push(out, '\n'); return true;
      case 'r': sink_.push(out, '\r'); return true;
      case 't': sink_.push(out, '\t'); return true;
      case 'u': {
        std::uint32_t unit = 0;
        if (!code_unit(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit < 0xD800 || unit > 0xDBFF) {
          sink_.code_point(out, static_cast<char32_t>(unit));
          return true;
        }
        if (text_.size() - at_ < 2 || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
        at_ += 2;
        std::uint32_t low = 0;
        if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
        sink_.code_point(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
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

  // The string whose opening quote is at the cursor, decoded onto `out`; runs of plain bytes handed over
  // whole.
  template <typename Text>
  bool string(Text out) {
    ++at_;  // the opening quote
    std::size_t run = at_;
    while (more()) {
      at_ = skip_json_plain_words(text_, at_);
      if (!more()) break;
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
      sink_.append(out, text_.data() + run, at_ - run);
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

  bool number(Slot out) {
    const std::size_t start = at_;
    bool integer = true;
    if (more() && peek() == '-') ++at_;
    if (!more() || !is_digit(peek())) return false;
    if (peek() == '0') {
      ++at_;
    } else {
      skip_digits();
    }
    if (more() && peek() == '.') {
      integer = false;
      ++at_;
      if (!more() || !is_digit(peek())) return false;
      skip_digits();
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      ++at_;
      if (more() && (peek() == '+' || peek() == '-')) ++at_;
      if (!more() || !is_digit(peek())) return false;
      skip_digits();
    }
    return sink_.number(out, text_.substr(start, at_ - start), integer);
  }

  std::string_view text_;
  std::size_t max_depth_;
  Sink& sink_;
  std::size_t at_ = 0;
};

}  // namespace quorvex
