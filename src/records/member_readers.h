#pragma once
// Readers of single members of a parsed JSON object, for the edges that take JSON apart by hand. A value
// that is not an object has no members. support/json.h holds the others of the family: find_member,
// array_member, is_true_member and string_member (the trimmed text, "" otherwise).

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::records {

// The text of a string member exactly as written; "" when the member is missing or not a string.
std::string exact_string_member(const Json& object, std::string_view key);

// The trimmed text of a string member; none when the member is missing or not a string.
std::optional<std::string> trimmed_string_member(const Json& object, std::string_view key);

// The trimmed text of a string member; none when the member is missing, not a string or blank.
std::optional<std::string> non_blank_string_member(const Json& object, std::string_view key);

// True when the member is a string exactly equal to `expected`.
bool string_member_equals(const Json& object, std::string_view key, std::string_view expected);

// True when the member is an array holding at least one element.
bool is_non_empty_array_member(const Json& object, std::string_view key);

}  // namespace quorvex::records
