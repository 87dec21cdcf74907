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

// A number as JSON: NaN and infinities become null.
Json finite_number(double value);

// Trimmed text of a string member, or "" when missing or not a string.
std::string string_member(const Json& object, std::string_view key);

}  // namespace quorvex
