#pragma once
// A pull reader over JSON text for the snapshot's record readers: it hands out one value at a time
// in the order written, keeps no tree, and every message it makes names the line and column where
// it stopped. Containers read as records or lists nest at most 127 deep; a value passed over is
// scanned to its end with a heap stack, so no nesting can exhaust the call stack.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout_audit/json_kind.h"
#include "support/result.h"

namespace quorvex::layout_audit {

class JsonTextCursor {
 public:
  explicit JsonTextCursor(std::string_view text) : text_(text) {}

  // The kind of the next value; a syntax error at the end of the text or at a character that
  // starts no value.
  Result<JsonKind> peek();

  // The next value, of the kind peek() gave.
  Status take_string(std::string& out);
  Result<JsonNumber> take_number();
  bool take_bool();
  void take_null();

  // Unknown before the array is read.
  static std::size_t element_count() { return 0; }
  // Opens the array or object peek() saw; fails past the nesting bound.
  Status enter();
  // The next member of the open object: true with its key (valid until the next call), false once
  // the object has closed.
  Result<bool> next_member(std::string_view& key);
  // Whether the open array has a next element (false once it has closed).
  Result<bool> next_element();
  // Passes over the next value, whatever it holds, checking that it is well-formed.
  Status skip();

  // After the top-level value: only white space may follow.
  Status finish();

  // A message with the position where the reader stopped.
  Err error(std::string message) const;
  // A number as written, for messages.
  std::string number_text(const JsonNumber& number) const { return number.written; }
  // The invalid-type message for the next value (read to describe it).
  Err invalid_type(std::string_view expected);
  // The message for an array element beyond the record's last field.
  Err surplus_element(std::string_view record, std::size_t fields);
  static constexpr bool kPositioned = true;

 private:
  void skip_white_space();
  Err syntax(std::string_view what) const;
  Status read_string_raw(std::string* out);
  Status scan_number(std::size_t& end) const;
  Status expect_literal(std::string_view word);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // For each open container: whether it is an object, and whether a member was read.
  struct Open {
    bool object;
    bool first;
  };
  std::vector<Open> open_;
  std::string key_;
};

}  // namespace quorvex::layout_audit
