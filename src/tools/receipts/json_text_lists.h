#pragma once
// Lists of texts read out of JSON arrays.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// Each string item trimmed, the empty ones and the items that are not strings skipped, order kept; an empty
// list when the value is not an array.
std::vector<std::string> collect_trimmed_json_strings(const Json& items);

}  // namespace quorvex::tools
