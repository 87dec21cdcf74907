#pragma once
// The argument schema of each agent tool, by its wire name.

#include <optional>
#include <string_view>

#include "support/json.h"

namespace quorvex::tools {

// A new copy of the schema of the tool whose wire name is exactly `wire_name` (no trimming, no aliases,
// letter case significant); none for any other text. `mcp_call` gets its schema without servers.
std::optional<Json> build_tool_schemas(std::string_view wire_name);

}  // namespace quorvex::tools
