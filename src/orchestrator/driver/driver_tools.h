#pragma once
// The Roduzazed driver's tools: the hand-off tool, the three read tools (offered only where the
// read-tool rule allows) and the two close tools, with their schemas exactly as the model sees them,
// and the name predicates with which a wake sorts the calls it gets back.
//
// Every name predicate trims white space from both ends and then compares byte for byte.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::orchestrator {

// The hand-off tool, the read tools (when asked for) and the close tools, in that order.
std::vector<Json> build_orchestrator_tool_schemas(bool include_read_tools);

// {"type": "function", "function": {"name", "description", "parameters"}}.
Json function_tool_definition(std::string_view name, std::string_view description, Json parameters);

// The five tools that do not close the job.
bool is_wake_tool_name(std::string_view name);
// inspect_file, search_repo and the research tool under either of its names.
bool is_wake_read_tool_name(std::string_view name);
// The trimmed name; both names of the research tool give "research.codebase".
std::string canonical_research_tool_name(std::string_view name);
bool is_close_tool_name(std::string_view name);

}  // namespace quorvex::orchestrator
