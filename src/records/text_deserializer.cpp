#include "records/text_deserializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "support/text.h"

namespace quorvex::records {
namespace {

constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

bool is_digit(int c) { return c >= '0' && c <= '9'; }

Json json_of(const Number& number) {
  switch (number.kind) {
    case Number::Class::kUnsigned: return Json(number.unsigned_value);
    case Number::Class::kNegative: return Json(number.negative_value);
    case Number::Class::kFloat: break;
  }
  return Json(number.float_value);
}

}  // namespace

// ---- Containers ---------------------------------------------------------------------------------

class TextSeqAccess final : public SeqAccess {
 public:
  explicit TextSeqAccess(TextDeserializer& reader) : reader_(reader) {}

  ReadStatus next_element(Deserializer*& element, bool& has_element) override {
    has_element = false;
    int c = reader_.skip_white_space();
    if (c == ']') return {};
    if (c == ',' && !first_) {
      reader_.eat();
      c = reader_.skip_white_space();
    } else if (c >= 0) {
      if (!first_) return reader_.peek_error(kExpectedListCommaOrEnd);
      first_ = false;
    } else {
      return reader_.peek_error(kEofList);
    }
    if (c == ']') return reader_.peek_error(kTrailingComma);
    if (c < 0) return reader_.peek_error(kEofValue);
    has_element = true;
    element = &reader_;
    return {};
  }

 private:
  TextDeserializer& reader_;
  bool first_ = true;
};

class TextMapAccess final : public MapAccess {
 public:
  explicit TextMapAccess(TextDeserializer& reader) : reader_(reader) {}

  ReadStatus next_key(std::string& key, bool& has_key) override {
    has_key = false;
    int c = reader_.skip_white_space();
    if (c == '}') return {};
    if (c == ',' && !first_) {
      reader_.eat();
      c = reader_.skip_white_space();
    } else if (c >= 0) {
      if (!first_) return reader_.peek_error(kExpectedObjectCommaOrEnd);
      first_ = false;
    } else {
      return reader_.peek_error(kEofObject);
    }
    if (c == '"') {
      reader_.eat();
      key.clear();
      RECORDS_TRY(reader_.parse_string(&key));
      has_key = true;
      return {};
    }
    if (c == '}') return reader_.peek_error(kTrailingComma);
    if (c < 0) return reader_.peek_error(kEofValue);
    return reader_.peek_error(kKeyMustBeString);
  }

  ReadStatus value(Deserializer*& value) override {
    RECORDS_TRY(reader_.parse_object_colon());
    value = &reader_;
    return {};
  }

  ReadStatus skip_value() override {
    RECORDS_TRY(reader_.parse_object_colon());
    return reader_.ignore_value();
  }

 private:
  TextDeserializer& reader_;
  bool first_ = true;
};

// ---- Cursor and positions ------------------------------------------------------------------------

int TextDeserializer::skip_white_space() {
  while (index_ < text_.size()) {
    const char c = text_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
    ++index_;
  }
  return peek();
}

TextPosition TextDeserializer::position_of(std::size_t index) const {
  TextPosition at;
  const std::string_view before = text_.substr(0, index);
  const std::size_t last_break = before.rfind('\n');
  at.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  at.column = last_break == std::string_view::npos ? index : index - last_break - 1;
  return at;
}

ReadStatus TextDeserializer::error(std::string_view message) const {
  return ReadStatus::failure_at(std::string(message), position_of(index_));
}

ReadStatus TextDeserializer::peek_error(std::string_view message) const {
  return ReadStatus::failure_at(std::string(message), position_of(std::min(text_.size(), index_ + 1)));
}

ReadStatus TextDeserializer::locate(ReadStatus status) { return std::move(status).located(position_of(index_)); }

bool TextDeserializer::enter() {
  if (--remaining_depth_ == 0) {
    ++remaining_depth_;
    return false;
  }
  return true;
}

ReadStatus TextDeserializer::end() {
  if (skip_white_space() >= 0) return peek_error(kTrailingCharacters);
  return {};
}

// ---- Scalars -------------------------------------------------------------------------------------

ReadStatus TextDeserializer::parse_ident(std::string_view rest) {
  for (const char expected : rest) {
    const int c = next();
    if (c < 0) return error(kEofValue);
    if (c != static_cast<unsigned char>(expected)) return error(kExpectedIdent);
  }
  return {};
}

ReadStatus TextDeserializer::parse_number(bool negative, Number* number) {
  const std::size_t start = negative ? index_ - 1 : index_;
  int c = next();
  if (c < 0) return error(kEofValue);
  if (c == '0') {
    if (is_digit(peek())) return peek_error(kInvalidNumber);
  } else if (is_digit(c)) {
    while (is_digit(peek())) eat();
  } else {
    return error(kInvalidNumber);
  }
  const std::size_t integer_end = index_;
  bool is_float = false;
  std::size_t exponent_start = 0;
  if (peek() == '.') {
    eat();
    if (!is_digit(peek())) return peek_error(peek() < 0 ? kEofValue : kInvalidNumber);
    while (is_digit(peek())) eat();
    is_float = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    if (peek() == '+' || peek() == '-') eat();
    exponent_start = index_;
    c = next();
    if (c < 0) return error(kEofValue);
    if (!is_digit(c)) return error(kInvalidNumber);
    while (is_digit(peek())) eat();
    is_float = true;
  }

  if (number == nullptr) return {};  // a skipped number is only checked for its form

  if (!is_float) {
    // Whole numbers stay integers while they fit: unsigned 64-bit, or signed 64-bit when negative.
    std::uint64_t magnitude = 0;
    const char* first = text_.data() + (negative ? start + 1 : start);
    const char* last = text_.data() + integer_end;
    const auto [end, ec] = std::from_chars(first, last, magnitude);
    if (ec == std::errc() && end == last) {
      constexpr auto kNegativeLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
      if (!negative) {
        number->kind = Number::Class::kUnsigned;
        number->unsigned_value = magnitude;
        return {};
      }
      if (magnitude != 0 && magnitude <= kNegativeLimit) {
        number->kind = Number::Class::kNegative;
        number->negative_value = magnitude == kNegativeLimit ? std::numeric_limits<std::int64_t>::min()
                                                            : -static_cast<std::int64_t>(magnitude);
        return {};
      }
      // -0 and integers below the signed range are read as floats.
    }
  }

  const std::string_view lexeme = text_.substr(start, index_ - start);
  double value = 0;
  const auto [end, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too large fails; too small reads as zero. The magnitude is the count of integer digits
    // (or minus the zeros after the point) plus the exponent.
    long long magnitude = 0;
    const std::string_view digits = lexeme.substr(negative ? 1 : 0);
    const std::size_t point = digits.find_first_of(".eE");
    const std::string_view integer_part = digits.substr(0, point);
    const std::size_t first_nonzero = integer_part.find_first_not_of('0');
    if (first_nonzero != std::string_view::npos) {
      magnitude = static_cast<long long>(integer_part.size() - first_nonzero);
    } else if (point != std::string_view::npos && digits[point] == '.') {
      const std::string_view fraction = digits.substr(point + 1);
      magnitude = -static_cast<long long>(fraction.find_first_not_of('0'));
    }
    if (exponent_start != 0) {
      long long exponent = 0;
      for (std::size_t i = exponent_start; i < index_ && exponent < 1000000000LL; ++i) {
        exponent = exponent * 10 + (text_[i] - '0');
      }
      magnitude += text_[exponent_start - 1] == '-' ? -exponent : exponent;
    }
    if (magnitude > 0) return error(kNumberOutOfRange);
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || std::isinf(value)) {
    return error(kNumberOutOfRange);
  }
  number->kind = Number::Class::kFloat;
  number->float_value = value;
  return {};
}

ReadStatus TextDeserializer::decode_hex_escape(unsigned& value) {
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return error(kEofString);
  }
  value = 0;
  bool valid = true;
  for (int k = 0; k < 4; ++k) {
    const char c = text_[index_ + static_cast<std::size_t>(k)];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      valid = false;
      digit = 0;
    }
    value = value * 16 + digit;
  }
  index_ += 4;
  if (!valid) return error(kInvalidEscape);
  return {};
}

ReadStatus TextDeserializer::parse_unicode_escape(std::string* out) {
  unsigned n = 0;
  RECORDS_TRY(decode_hex_escape(n));
  if (out == nullptr) return {};  // a skipped string only has to be well formed
  if (n >= 0xDC00 && n <= 0xDFFF) return error(kLoneLeadingSurrogate);
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(*out, n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  if (peek() < 0) return error(kEofString);
  if (next() != '\\') return error(kUnexpectedEndOfHexEscape);
  if (peek() < 0) return error(kEofString);
  if (next() != 'u') return error(kUnexpectedEndOfHexEscape);
  unsigned n2 = 0;
  RECORDS_TRY(decode_hex_escape(n2));
  if (n2 < 0xDC00 || n2 > 0xDFFF) return error(kLoneLeadingSurrogate);
  append_utf8(*out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return {};
}

ReadStatus TextDeserializer::parse_escape(std::string* out) {
  const int c = next();
  if (c < 0) return error(kEofString);
  char unescaped;
  switch (c) {
    case '"': unescaped = '"'; break;
    case '\\': unescaped = '\\'; break;
    case '/': unescaped = '/'; break;
    case 'b': unescaped = '\b'; break;
    case 'f': unescaped = '\f'; break;
    case 'n': unescaped = '\n'; break;
    case 'r': unescaped = '\r'; break;
    case 't': unescaped = '\t'; break;
    case 'u': return parse_unicode_escape(out);
    default: return error(kInvalidEscape);
  }
  if (out != nullptr) out->push_back(unescaped);
  return {};
}

ReadStatus TextDeserializer::parse_string(std::string* out) {
  std::size_t start = index_;
  bool well_formed = true;
  for (;;) {
    while (index_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == text_.size()) return error(kEofString);
    if (out != nullptr) {
      // Pieces end at ASCII bytes, so a character never straddles two of them; escapes only add
      // well-formed characters. The check of the whole text is reported after its closing quote.
      const std::string_view piece = text_.substr(start, index_ - start);
      if (!is_valid_utf8(piece)) well_formed = false;
      out->append(piece);
    }
    const char c = text_[index_++];
    if (c == '"') return well_formed ? ReadStatus() : error(kInvalidUnicode);
    if (c != '\\') return error(kControlCharacter);
    RECORDS_TRY(parse_escape(out));
    start = index_;
  }
}

ReadStatus TextDeserializer::scalar(Scalar& found) {
  const int c = skip_white_space();
  switch (c) {
    case -1:
      return peek_error(kEofValue);
    case 'n':
      eat();
      found.kind = Scalar::Kind::kNull;
      return parse_ident("ull");
    case 't':
      eat();
      found.kind = Scalar::Kind::kBoolean;
      found.boolean = true;
      return parse_ident("rue");
    case 'f':
      eat();
      found.kind = Scalar::Kind::kBoolean;
      found.boolean = false;
      return parse_ident("alse");
    case '-':
      eat();
      found.kind = Scalar::Kind::kNumber;
      return parse_number(true, &found.number);
    case '"':
      eat();
      found.kind = Scalar::Kind::kString;
      found.text.clear();
      return parse_string(&found.text);
    case '[':
      found.kind = Scalar::Kind::kArray;
      return {};
    case '{':
      found.kind = Scalar::Kind::kObject;
      return {};
    default:
      if (is_digit(c)) {
        found.kind = Scalar::Kind::kNumber;
        return parse_number(false, &found.number);
      }
      return peek_error(kExpectedValue);
  }
}

ReadStatus TextDeserializer::take_null(bool& was_null) {
  was_null = skip_white_space() == 'n';
  if (!was_null) return {};
  eat();
  return parse_ident("ull");
}

// ---- Containers ----------------------------------------------------------------------------------

ReadStatus TextDeserializer::parse_object_colon() {
  const int c = skip_white_space();
  if (c == ':') {
    eat();
    return {};
  }
  return peek_error(c < 0 ? kEofObject : kExpectedColon);
}

ReadStatus TextDeserializer::end_seq() {
  const int c = skip_white_space();
  if (c == ']') {
    eat();
    return {};
  }
  if (c == ',') {
    eat();
    return peek_error(skip_white_space() == ']' ? kTrailingComma : kTrailingCharacters);
  }
  return peek_error(c < 0 ? kEofList : kTrailingCharacters);
}

ReadStatus TextDeserializer::end_map() {
  const int c = skip_white_space();
  if (c == '}') {
    eat();
    return {};
  }
  if (c == ',') return peek_error(kTrailingComma);
  return peek_error(c < 0 ? kEofObject : kTrailingCharacters);
}

ReadStatus TextDeserializer::compound(Accept accept, std::string_view expecting, CompoundVisitor& visitor) {
  const int c = skip_white_space();
  if (c < 0) return peek_error(kEofValue);
  if ((c == '[' && accept != Accept::kMap) || (c == '{' && accept != Accept::kSeq)) {
    if (!enter()) return peek_error(kRecursionLimit);
    eat();
    ReadStatus read;
    ReadStatus closed;
    if (c == '[') {
      TextSeqAccess seq(*this);
      read = visitor.visit_seq(seq);
      leave();
      closed = end_seq();
    } else {
      TextMapAccess map(*this);
      read = visitor.visit_map(map);
      leave();
      closed = end_map();
    }
    // An error the record raised itself points at where its container ended.
    return locate(read.ok() ? std::move(closed) : std::move(read));
  }
  Scalar found;
  RECORDS_TRY(scalar(found));
  return locate(invalid_type(describe_scalar(found), expecting));
}

ReadStatus TextDeserializer::unit_variant(std::span<const std::string> words, std::size_t& index) {
  const int c = skip_white_space();
  if (c == '"') return read_variant_identifier(*this, words, index);
  if (c != '{') return peek_error(c < 0 ? kEofValue : kExpectedValue);

  if (!enter()) return peek_error(kRecursionLimit);
  eat();
  ReadStatus read = read_variant_identifier(*this, words, index);
  if (read.ok()) read = parse_object_colon();
  if (read.ok()) {
    bool was_null = false;
    read = take_null(was_null);
    if (read.ok() && !was_null) {
      Scalar found;
      read = scalar(found);
      if (read.ok()) read = locate(invalid_type(describe_scalar(found), kExpectUnit));
    }
  }
  leave();
  RECORDS_TRY(std::move(read));
  const int close = skip_white_space();
  if (close == '}') {
    eat();
    return {};
  }
  return error(close < 0 ? kEofObject : kExpectedValue);
}

ReadStatus TextDeserializer::parse_any(Json& value) {
  const int c = skip_white_space();
  if (c != '[' && c != '{') {
    Scalar found;
    RECORDS_TRY(scalar(found));
    switch (found.kind) {
      case Scalar::Kind::kNull: value = nullptr; break;
      case Scalar::Kind::kBoolean: value = found.boolean; break;
      case Scalar::Kind::kNumber: value = json_of(found.number); break;
      case Scalar::Kind::kString: value = std::move(found.text); break;
      case Scalar::Kind::kArray:
      case Scalar::Kind::kObject: break;  // not reached: brackets are handled below
    }
    return {};
  }
  if (!enter()) return peek_error(kRecursionLimit);
  eat();
  ReadStatus read;
  if (c == '[') {
    value = Json::array();
    TextSeqAccess seq(*this);
    for (;;) {
      Deserializer* element = nullptr;
      bool has_element = false;
      read = seq.next_element(element, has_element);
      if (!read.ok() || !has_element) break;
      Json item;
      read = parse_any(item);
      if (!read.ok()) break;
      value.push_back(std::move(item));
    }
    leave();
    RECORDS_TRY(std::move(read));
    return end_seq();
  }
  value = Json::object();
  TextMapAccess map(*this);
  for (;;) {
    std::string key;
    bool has_key = false;
    read = map.next_key(key, has_key);
    if (!read.ok() || !has_key) break;
    read = parse_object_colon();
    if (!read.ok()) break;
    Json item;
    read = parse_any(item);
    if (!read.ok()) break;
    value[key] = std::move(item);  // a repeated key keeps its last value
  }
  leave();
  RECORDS_TRY(std::move(read));
  return end_map();
}

ReadStatus TextDeserializer::any(Json& value) { return parse_any(value); }

ReadStatus TextDeserializer::skip() { return ignore_value(); }

// Skips one value without building it. Values that no field reads are only checked for syntax, so
// they are walked with an explicit stack of open brackets rather than by recursion.
ReadStatus TextDeserializer::ignore_value() {
  std::vector<char> open;
  for (;;) {
    // One value.
    const int c = skip_white_space();
    bool opened = false;
    switch (c) {
      case -1: return peek_error(kEofValue);
      case 'n': eat(); RECORDS_TRY(parse_ident("ull")); break;
      case 't': eat(); RECORDS_TRY(parse_ident("rue")); break;
      case 'f': eat(); RECORDS_TRY(parse_ident("alse")); break;
      case '"': eat(); RECORDS_TRY(parse_string(nullptr)); break;
      case '-': eat(); RECORDS_TRY(parse_number(true, nullptr)); break;
      case '[':
      case '{':
        eat();
        open.push_back(static_cast<char>(c));
        opened = true;
        break;
      default: {
        if (!is_digit(c)) return peek_error(kExpectedValue);
        RECORDS_TRY(parse_number(false, nullptr));
      }
    }

    // After the value: close finished containers until one expects another member.
    bool accept_comma = !opened;
    if (open.empty()) return {};
    for (;;) {
      const int d = skip_white_space();
      const char frame = open.back();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        open.pop_back();
        if (open.empty()) return {};
        accept_comma = true;
        continue;
      }
      if (d < 0) return peek_error(frame == '[' ? kEofList : kEofObject);
      if (accept_comma) return peek_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
      break;
    }

    // Inside an object the next value follows a key and a colon.
    if (open.back() == '{') {
      const int k = skip_white_space();
      if (k != '"') return peek_error(k < 0 ? kEofObject : kKeyMustBeString);
      eat();
      RECORDS_TRY(parse_string(nullptr));
      RECORDS_TRY(parse_object_colon());
    }
  }
}

Result<Json> parse_json_value(std::string_view text) {
  TextDeserializer reader(text);
  Json value;
  ReadStatus status = reader.any(value);
  if (status.ok()) status = reader.end();
  if (!status.ok()) return Err(status.text());
  return value;
}

}  // namespace quorvex::records
