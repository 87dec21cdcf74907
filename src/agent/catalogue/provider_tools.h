#pragma once
// The provider tool objects a turn offers the model: {"type": "function", "function": {"name",
// "description", "parameters"}} per tool, in registry order.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "records/stored/mcp_records.h"
#include "support/json.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::tools {

// The provider tool object of one registry row; none when the row has no schema.
std::optional<Json> build_provider_tool(const AgentToolSpec& row,
                                        std::span<const records::stored::McpServerPayload> servers);

// The tool objects of the offered wire names, in the order they are offered; repeats collapse and names without a
// row are ignored.
std::vector<Json> build_provider_tool_list(std::span<const std::string> offered_names,
                                           std::span<const records::stored::McpServerPayload> servers);

}  // namespace quorvex::tools
