#include "layout_audit/json_text_cursor.h"

#include <charconv>
#include <cmath>

#include "support/text.h"

namespace quorvex::layout_audit {
namespace {

constexpr int kMaxRecordDepth = 127;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void JsonTextCursor::skip_white_space() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

Err JsonTextCursor::error(std::string message) const {
  std::size_t line = 1;
  std::size_t column = 1;
  const std::size_t end = pos_ < text_.size() ? pos_ : text_.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return Err(message + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

Err JsonTextCursor::syntax(std::string_view what) const { return error("syntax error: " + std::string(what)); }

Result<JsonKind> JsonTextCursor::peek() {
  skip_white_space();
  if (pos_ >= text_.size()) return syntax("unexpected end of the text");
  switch (text_[pos_]) {
    case '{': return JsonKind::kObject;
    case '[': return JsonKind::kArray;
    case '"': return JsonKind::kString;
    case 't':
    case 'f': return JsonKind::kBool;
    case 'n': return JsonKind::kNull;
    default:
      if (text_[pos_] == '-' || is_digit(text_[pos_])) return JsonKind::kNumber;
      return syntax(std::string("unexpected character '") + text_[pos_] + "'");
  }
}

Status JsonTextCursor::read_string_raw(std::string* out) {
  // pos_ is at the opening quote.
  ++pos_;
  while (true) {
    if (pos_ >= text_.size()) return syntax("unterminated string");
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c < 0x20) return syntax("control character in a string");
    if (c == '\\') {
      if (pos_ + 1 >= text_.size()) return syntax("unterminated string");
      const char e = text_[pos_ + 1];
      pos_ += 2;
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: pos_ -= 1; return syntax("invalid escape in a string");
      }
      if (e != 'u') {
        if (out) out->push_back(plain);
        continue;
      }
      auto read_hex4 = [&](char32_t& unit) -> bool {
        if (pos_ + 4 > text_.size()) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int v = hex_value(text_[pos_ + static_cast<std::size_t>(i)]);
          if (v < 0) return false;
          unit = unit * 16 + static_cast<char32_t>(v);
        }
        pos_ += 4;
        return true;
      };
      char32_t unit = 0;
      if (!read_hex4(unit)) return syntax("invalid \\u escape in a string");
      if (unit >= 0xDC00 && unit <= 0xDFFF) return syntax("lone surrogate in a \\u escape");
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        char32_t low = 0;
        if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
          return syntax("lone surrogate in a \\u escape");
        }
        pos_ += 2;
        if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return syntax("lone surrogate in a \\u escape");
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
      if (out) append_utf8(*out, unit);
      continue;
    }
    if (c < 0x80) {
      if (out) out->push_back(static_cast<char>(c));
      ++pos_;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = decode_utf8_at(text_, pos_, code);
    if (length == 0) return syntax("invalid UTF-8 in a string");
    if (out) out->append(text_.substr(pos_, length));
    pos_ += length;
  }
}

Status JsonTextCursor::take_string(std::string& out) {
  out.clear();
  return read_string_raw(&out);
}

Status JsonTextCursor::scan_number(std::size_t& end) const {
  std::size_t i = pos_;
  if (i < text_.size() && text_[i] == '-') ++i;
  if (i >= text_.size() || !is_digit(text_[i])) {
    end = i;
    return Err("a number needs a digit");
  }
  if (text_[i] == '0') {
    ++i;
  } else {
    while (i < text_.size() && is_digit(text_[i])) ++i;
  }
  if (i < text_.size() && text_[i] == '.') {
    ++i;
    if (i >= text_.size() || !is_digit(text_[i])) {
      end = i;
      return Err("a fraction needs a digit");
    }
    while (i < text_.size() && is_digit(text_[i])) ++i;
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (i >= text_.size() || !is_digit(text_[i])) {
      end = i;
      return Err("an exponent needs a digit");
    }
    while (i < text_.size() && is_digit(text_[i])) ++i;
  }
  end = i;
  return {};
}

Result<JsonNumber> JsonTextCursor::take_number() {
  std::size_t end = pos_;
  if (Status scanned = scan_number(end); !scanned) {
    pos_ = end;
    return syntax(scanned.error());
  }
  JsonNumber number;
  number.written = std::string(text_.substr(pos_, end - pos_));
  const char* first = text_.data() + pos_;
  const char* last = text_.data() + end;
  number.integral = number.written.find_first_of(".eE") == std::string::npos;
  const auto parsed = std::from_chars(first, last, number.value);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large for a double: past every range the records know; a tiny value reads as zero.
    const std::size_t exponent = number.written.find_first_of("eE");
    if (exponent != std::string::npos && exponent + 1 < number.written.size() && number.written[exponent + 1] == '-') {
      number.value = 0;
    } else {
      return syntax("number out of range");
    }
  }
  if (number.integral) {
    const auto as_integer = std::from_chars(first, last, number.integer);
    number.integer_fits = as_integer.ec == std::errc{};
  }
  pos_ = end;
  return number;
}

Status JsonTextCursor::expect_literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) return syntax("invalid literal");
  pos_ += word.size();
  return {};
}

bool JsonTextCursor::take_bool() {
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    return true;
  }
  pos_ += 5;
  return false;
}

void JsonTextCursor::take_null() { pos_ += 4; }

Status JsonTextCursor::enter() {
  if (depth_ >= kMaxRecordDepth) return syntax("nested too deep");
  ++depth_;
  open_.push_back(Open{text_[pos_] == '{', true});
  ++pos_;
  return {};
}

Result<bool> JsonTextCursor::next_member(std::string_view& key) {
  Open& open = open_.back();
  skip_white_space();
  if (pos_ >= text_.size()) return syntax("unexpected end of the text in an object");
  if (text_[pos_] == '}') {
    ++pos_;
    open_.pop_back();
    --depth_;
    return false;
  }
  if (!open.first) {
    if (text_[pos_] != ',') return syntax("expected ',' or '}' in an object");
    ++pos_;
    skip_white_space();
    if (pos_ >= text_.size()) return syntax("unexpected end of the text in an object");
  }
  if (text_[pos_] != '"') return syntax("expected a member name in quotes");
  open.first = false;
  key_.clear();
  if (Status read = read_string_raw(&key_); !read) return Err(read);
  key = key_;
  skip_white_space();
  if (pos_ >= text_.size() || text_[pos_] != ':') return syntax("expected ':' after a member name");
  ++pos_;
  return true;
}

Result<bool> JsonTextCursor::next_element() {
  Open& open = open_.back();
  skip_white_space();
  if (pos_ >= text_.size()) return syntax("unexpected end of the text in an array");
  if (text_[pos_] == ']') {
    ++pos_;
    open_.pop_back();
    --depth_;
    return false;
  }
  if (!open.first) {
    if (text_[pos_] != ',') return syntax("expected ',' or ']' in an array");
    ++pos_;
  }
  open.first = false;
  return true;
}

Status JsonTextCursor::skip() {
  // One value, with a stack of the open containers (true: object) on the heap.
  std::vector<bool> stack;
  while (true) {
    Result<JsonKind> kind = peek();
    if (!kind) return Err(kind);
    switch (*kind) {
      case JsonKind::kString:
        if (Status read = read_string_raw(nullptr); !read) return read;
        break;
      case JsonKind::kNumber: {
        std::size_t end = pos_;
        if (Status scanned = scan_number(end); !scanned) {
          pos_ = end;
          return syntax(scanned.error());
        }
        pos_ = end;
        break;
      }
      case JsonKind::kBool:
        if (Status lit = expect_literal(text_[pos_] == 't' ? "true" : "false"); !lit) return lit;
        break;
      case JsonKind::kNull:
        if (Status lit = expect_literal("null"); !lit) return lit;
        break;
      case JsonKind::kArray:
      case JsonKind::kObject: {
        const bool object = *kind == JsonKind::kObject;
        ++pos_;
        skip_white_space();
        const char close = object ? '}' : ']';
        if (pos_ < text_.size() && text_[pos_] == close) {
          ++pos_;
          break;
        }
        stack.push_back(object);
        if (object) {
          if (pos_ >= text_.size() || text_[pos_] != '"') return syntax("expected a member name in quotes");
          if (Status read = read_string_raw(nullptr); !read) return read;
          skip_white_space();
          if (pos_ >= text_.size() || text_[pos_] != ':') return syntax("expected ':' after a member name");
          ++pos_;
        }
        continue;
      }
    }
    // A value ended: close containers or move to the next member or element.
    while (!stack.empty()) {
      skip_white_space();
      if (pos_ >= text_.size()) return syntax("unexpected end of the text");
      const bool object = stack.back();
      const char c = text_[pos_];
      if (c == (object ? '}' : ']')) {
        ++pos_;
        stack.pop_back();
        continue;
      }
      if (c != ',') return syntax(object ? "expected ',' or '}' in an object" : "expected ',' or ']' in an array");
      ++pos_;
      if (object) {
        skip_white_space();
        if (pos_ >= text_.size() || text_[pos_] != '"') return syntax("expected a member name in quotes");
        if (Status read = read_string_raw(nullptr); !read) return read;
        skip_white_space();
        if (pos_ >= text_.size() || text_[pos_] != ':') return syntax("expected ':' after a member name");
        ++pos_;
      }
      break;
    }
    if (stack.empty()) return {};
  }
}

Status JsonTextCursor::finish() {
  skip_white_space();
  if (pos_ < text_.size()) return syntax("trailing characters after the value");
  return {};
}

Err JsonTextCursor::invalid_type(std::string_view expected) {
  const std::size_t start = pos_;
  std::string found;
  Result<JsonKind> kind = peek();
  if (!kind) return Err(kind);
  switch (*kind) {
    case JsonKind::kNull: found = "null"; break;
    case JsonKind::kBool: found = text_[pos_] == 't' ? "boolean true" : "boolean false"; break;
    case JsonKind::kNumber: {
      std::size_t end = pos_;
      (void)scan_number(end);
      const std::string written(text_.substr(pos_, end - pos_));
      found = (written.find_first_of(".eE") == std::string::npos ? "integer " : "number ") + written;
      break;
    }
    case JsonKind::kString: {
      std::string content;
      if (Status read = read_string_raw(&content); !read) return Err(read);
      pos_ = start;
      skip_white_space();
      found = "string \"" + content + "\"";
      break;
    }
    case JsonKind::kArray: found = "an array"; break;
    case JsonKind::kObject: found = "an object"; break;
  }
  return error("invalid type: " + found + ", expected " + std::string(expected));
}

Err JsonTextCursor::surplus_element(std::string_view record, std::size_t fields) {
  return syntax("the " + std::string(record) + " array ends after " + std::to_string(fields) + " elements");
}

}  // namespace quorvex::layout_audit
