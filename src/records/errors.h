#pragma once
// The error texts of record reading and the words they are built from.
//
//   invalid type: <found>, expected <expected>
//   invalid value: <found>, expected <expected>
//   invalid length <n>, expected <expected>
//   missing field `<key>`            duplicate field `<key>`
//   unknown field `<key>`, expected <keys>
//   unknown variant `<word>`, expected <words>
//
// A found value is described, never quoted whole unless it is a string:
//   null -> null          true -> boolean `true`       5, -5 -> integer `5`
//   1.0 -> floating point `1.0`                        "x" -> string "x"
//   [..] -> sequence      {..} -> map
// Lists of keys or words: `a` / `a` or `b` / one of `a`, `b`, `c`.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/read_status.h"

namespace quorvex::records {

using Json = nlohmann::json;

// What a reader wanted, by field type.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBoolean = "a boolean";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectF64 = "f64";
inline constexpr std::string_view kExpectStringOrMap = "string or map";
inline constexpr std::string_view kExpectSingleKeyMap = "map with a single key";
inline constexpr std::string_view kExpectUnit = "unit";
inline constexpr std::string_view kExpectFieldIdentifier = "field identifier";
inline constexpr std::string_view kExpectVariantIdentifier = "variant identifier";
inline constexpr std::string_view kExpectFewerElements = "fewer elements in array";

// A JSON number as read, with unsigned integers, negative integers and floats kept apart.
struct Number {
  enum class Class { kUnsigned, kNegative, kFloat };
  Class kind = Class::kUnsigned;
  std::uint64_t unsigned_value = 0;  // kUnsigned
  std::int64_t negative_value = 0;   // kNegative
  double float_value = 0;            // kFloat
};

// Descriptions of a found value.
std::string describe_number(const Number& number);
std::string describe_string(std::string_view text);
std::string describe_boolean(bool value);
std::string describe_json(const Json& value);  // any JSON value
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";

// The number class of a parsed JSON number (a non-negative signed value counts as unsigned).
Number number_of(const Json& value);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string backticked_list(std::span<const std::string> items);

ReadStatus invalid_type(std::string_view found, std::string_view expected);
ReadStatus invalid_value(std::string_view found, std::string_view expected);
ReadStatus invalid_length(std::size_t length, std::string_view expected);
ReadStatus missing_field(std::string_view key);
ReadStatus duplicate_field(std::string_view key);
ReadStatus unknown_field(std::string_view key, std::span<const std::string> keys);
ReadStatus unknown_variant(std::string_view word, std::span<const std::string> words);

// "struct <Name> with <n> elements" (" element" when n is 1), and the like for other expectations.
std::string with_elements(std::string_view expecting, std::size_t count);

}  // namespace quorvex::records
