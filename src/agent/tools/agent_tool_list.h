#pragma once
// Every family of agent tools, in the order the model is offered them: the one list a new tool joins. Each
// entry is the declaration of a tool folder (agent/tools/<tool>/, see agent/core/tool_unit.h); the registry,
// the catalogue and the dispatcher go through it. The list hands itself to the registry when the program
// starts, so the lookups of the floors below the tools see it too.

#include <span>
#include <string_view>

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

std::span<const ToolFamily* const> agent_tool_list();

// The family of the kind, or null (`Reject`).
const ToolFamily* find_tool_family(ToolKind kind);

// The first family whose wire kind is exactly `wire_kind` ("terminal", "mcp", ...), or null.
const ToolFamily* find_tool_family_of_wire_kind(std::string_view wire_kind);

// The tool whose wire name is exactly `wire_name` (no trimming, no aliases), or null.
const ToolDeclaration* find_tool_declaration(std::string_view wire_name);

}  // namespace quorvex::tools
