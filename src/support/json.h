#pragma once
// JSON conventions of the program.
//
//  * Objects built key by key (event payloads, ad hoc answers) use `Json`,
//    whose objects keep their keys in byte order.
//  * Records with declared fields use `OrderedJson`, which keeps insertion
//    order, so a record writes its fields in declaration order.
//  * Pretty output is two-space indented and has no trailing line feed.
//  * Non-finite numbers are written as null; floats in their shortest
//    round-trip form with ".0" on whole values (float_text.h).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace quorvex {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Compact text. Invalid UTF-8 is an error (the writer's message), never a
// silently replaced character.
Result<std::string> to_json_text(const Json& value);
Result<std::string> to_json_text(const OrderedJson& value);

// Two-space indented text without a trailing line feed.
Result<std::string> to_pretty_json_text(const Json& value);
Result<std::string> to_pretty_json_text(const OrderedJson& value);

// Parse JSON text; the error carries the parser's message.
Result<Json> parse_json(std::string_view text);

// As deep as any value from outside may nest (the record readers' bound).
inline constexpr int kMaxJsonDepth = 128;

// JSON text from outside, parsed without building anything nested deeper than
// `max_depth` levels: such values are left out of their container. The parse
// itself keeps no stack per level, so no nesting can exhaust the stack.
struct BoundedJson {
  Json value;
  // The top-level members (of an object text) in which a value was left out;
  // "" stands for a top-level value that is not an object.
  std::vector<std::string> too_deep;
};
Result<BoundedJson> parse_json_within_depth(std::string_view text, int max_depth = kMaxJsonDepth);

// A number as JSON: NaN and infinities become null.
Json finite_number(double value);

// The member's value, or null when the value is not an object or has no such member.
const Json* find_member(const Json& object, std::string_view key);

// The member's value when it is an array; null when the value is not an object, has no such member, or the
// member is no array.
const Json* array_member(const Json& object, std::string_view key);

// Whether the member is the boolean true (false when missing or of another type).
bool is_true_member(const Json& object, std::string_view key);

// Trimmed text of a string member, or "" when missing or not a string.
std::string string_member(const Json& object, std::string_view key);

}  // namespace quorvex
