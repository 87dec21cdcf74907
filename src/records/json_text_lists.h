#pragma once
// Texts read out of loose JSON values, as models and stored rows write them.

#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::records {

// The text form of a scalar: a string as it is, "true"/"false", a number in its JSON text; none for
// null, arrays and objects.
std::optional<std::string> json_value_text(const Json& value);

// Each string element of a list, trimmed of Unicode white space, blank ones and elements that are no
// text skipped, in order, duplicates kept. A value that is not a list has no elements.
std::vector<std::string> collect_trimmed_json_strings(const Json& array);

}  // namespace quorvex::records
