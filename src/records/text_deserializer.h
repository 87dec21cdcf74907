#pragma once
// Reading straight from JSON text (the text form): keys come in the order of the text, so a field
// given twice is noticed; numbers keep unsigned integers, negative integers and floats apart;
// arrays and objects may nest 127 levels deep; every error ends with " at line L column C".
//
// The syntax errors are the JSON layer's own: "EOF while parsing a value", "expected value",
// "expected `:`", "expected `,` or `}`", "trailing characters", "recursion limit exceeded", ...

#include <cstddef>
#include <string_view>

#include "records/deserializer.h"
#include "support/result.h"

namespace quorvex::records {

class TextDeserializer final : public Deserializer {
 public:
  explicit TextDeserializer(std::string_view text) : text_(text) {}

  ReadStatus scalar(Scalar& found) override;
  ReadStatus take_null(bool& was_null) override;
  ReadStatus compound(Accept accept, std::string_view expecting, CompoundVisitor& visitor) override;
  ReadStatus unit_variant(std::span<const std::string> words, std::size_t& index) override;
  ReadStatus any(Json& value) override;
  ReadStatus skip() override;
  ReadStatus locate(ReadStatus status) override;

  // Only white space (blank, tab, line feed, carriage return) may follow what was read.
  ReadStatus end();

  // Bytes consumed so far.
  std::size_t offset() const { return index_; }

 private:
  friend class TextSeqAccess;
  friend class TextMapAccess;

  int peek() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
  int next() { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_++]) : -1; }
  void eat() { ++index_; }
  int skip_white_space();

  TextPosition position_of(std::size_t index) const;
  // At the last byte consumed / at the next byte.
  ReadStatus error(std::string_view message) const;
  ReadStatus peek_error(std::string_view message) const;

  bool enter();  // one level deeper; false past the nesting limit
  void leave() { ++remaining_depth_; }

  ReadStatus parse_ident(std::string_view rest);
  // Reads a number (after its minus sign); with `number` nullptr it is only checked for its form.
  ReadStatus parse_number(bool negative, Number* number);
  // Reads a string after its opening quote into `out` (nullptr: only skipped, as an unread value).
  ReadStatus parse_string(std::string* out);
  ReadStatus parse_escape(std::string* out);
  ReadStatus parse_unicode_escape(std::string* out);
  ReadStatus decode_hex_escape(unsigned& value);
  ReadStatus parse_object_colon();
  ReadStatus end_seq();
  ReadStatus end_map();
  ReadStatus parse_any(Json& value);
  ReadStatus ignore_value();

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
};

// Parses a whole text into a JSON value: one value with only white space around it.
Result<Json> parse_json_value(std::string_view text);

}  // namespace quorvex::records
