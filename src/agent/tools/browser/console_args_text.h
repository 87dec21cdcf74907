#pragma once
// One line of text from the arguments of a browser console call (DevTools protocol remote objects).

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// Each argument as its "description" text, else its "value" text, else its other "value" as compact JSON,
// else itself as compact JSON; joined by one space and trimmed.
std::string join_console_args(const std::vector<Json>& args);

}  // namespace quorvex::tools
