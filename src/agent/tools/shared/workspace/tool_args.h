#pragma once
// Reading the loose arguments of the workspace tools: models write a list of
// paths or keywords as an array, as one text, as the text of a JSON array, or
// as a bare number, and every form is taken.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// The text form of a scalar: a string as it is, "true"/"false", a number in its
// JSON text; none for null, arrays and objects.
std::optional<std::string> json_value_text(const Json& value);

// The list under `key`: an array gives the trimmed text of each element (empty
// texts and elements without a text form dropped); any other member is taken as
// its trimmed text, where a text that starts with "[" and parses as a JSON array
// is read as that array and any other non-empty text is one element. A missing
// member, null and blank texts give the empty list.
std::vector<std::string> read_string_list_arg(const Json& args, std::string_view key);

}  // namespace quorvex::tools
