#pragma once
// The family of `research_codebase`: a brief of the chat's folder, gathered with the workspace tools the round
// lends.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& codebase_research_tool_family();

}  // namespace quorvex::tools
