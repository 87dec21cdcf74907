#pragma once
// What the snapshot's record readers see of a JSON value before reading it.

#include <cstdint>
#include <string>

namespace quorvex::layout_audit {

enum class JsonKind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

// A JSON number: its value as a double, and for one written without fraction or exponent, the
// integer it names (`integer_fits` false when it lies outside the 64-bit signed range).
struct JsonNumber {
  double value = 0;
  bool integral = false;
  bool integer_fits = false;
  std::int64_t integer = 0;
  std::string written;  // as written (text only; see number_text of the cursors)
};

}  // namespace quorvex::layout_audit
