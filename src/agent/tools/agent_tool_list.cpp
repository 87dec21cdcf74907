#include "agent/tools/agent_tool_list.h"

#include <array>
#include <string_view>

#include "agent/tools/analysis/analysis_tool.h"
#include "agent/tools/ask/ask_tool.h"
#include "agent/tools/browser/browser_tool.h"
#include "agent/tools/codebase_research/codebase_research_tool.h"
#include "agent/tools/edit/edit_tool.h"
#include "agent/tools/mcp/mcp_tool.h"
#include "agent/tools/read_files/read_files_tool.h"
#include "agent/tools/skills/skills_tool.h"
#include "agent/tools/snippets/snippet_library_tool.h"
#include "agent/tools/terminal/terminal_tool.h"
#include "agent/tools/web_research/web_research_tool.h"
#include "agent/tools/whiteboard/whiteboard_tool.h"
#include "agent/tools/workspace_query/workspace_query_tool.h"

namespace quorvex::tools {

std::span<const ToolFamily* const> agent_tool_list() {
  static const std::array families{
      &read_files_tool_family(),   &workspace_query_tool_family(),
      &terminal_run_tool_family(), &terminal_control_tool_family(),
      &browser_tool_family(),      &codebase_research_tool_family(),
      &analysis_tool_family(),     &web_research_tool_family(),
      &edit_tool_family(),         &skill_tool_family(),
      &whiteboard_tool_family(),   &ask_tool_family(),
      &mcp_tool_family(),          &snippets_tool_family(),
  };
  return families;
}

const ToolFamily* find_tool_family(ToolKind kind) {
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->kind == kind) return family;
  }
  return nullptr;
}

const ToolFamily* find_tool_family_of_wire_kind(std::string_view wire_kind) {
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->labels.wire_kind == wire_kind) return family;
  }
  return nullptr;
}

const ToolDeclaration* find_tool_declaration(std::string_view wire_name) {
  for (const ToolFamily* family : agent_tool_list()) {
    for (const ToolDeclaration& tool : family->tools) {
      if (tool.name == wire_name) return &tool;
    }
  }
  return nullptr;
}

namespace {

// The registry below the tools takes the list when the program starts, before any turn names a tool.
[[maybe_unused]] const bool kHandedToTheRegistry = [] {
  install_agent_tool_families(agent_tool_list());
  return true;
}();

}  // namespace
}  // namespace quorvex::tools
