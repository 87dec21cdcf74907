#pragma once
// The messages a record reader gives when a JSON value cannot be read into a
// record, and the descriptions of the value found that they quote:
//   null                 -> null
//   true                 -> boolean `true`
//   5, -5                -> integer `5`
//   1.5                  -> floating point `1.5`
//   "x"                  -> string "x"
//   [..]                 -> sequence
//   {..}                 -> map

#include <cstddef>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::commands {

// What the value is, for "invalid type" messages.
std::string describe_found_value(const Json& value);

// What a reader expected, for the field types the records use.
inline constexpr std::string_view kExpectedString = "a string";
inline constexpr std::string_view kExpectedBoolean = "a boolean";

// "struct <Record>"
std::string expected_struct(std::string_view record);
// "struct <Record> with <count> element(s)"
std::string expected_struct_length(std::string_view record, std::size_t count);
inline constexpr std::string_view kExpectedFewerElements = "fewer elements in array";

// "invalid type: <found>, expected <expected>"
std::string invalid_type_error(const Json& found, std::string_view expected);
// "invalid length <given>, expected <expected>"
std::string invalid_length_error(std::size_t given, std::string_view expected);
// "missing field `<key>`"
std::string missing_field_error(std::string_view key);
// "duplicate field `<key>`"
std::string duplicate_field_error(std::string_view key);

}  // namespace quorvex::commands
