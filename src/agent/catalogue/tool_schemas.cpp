#include "agent/catalogue/tool_schemas.h"

#include "agent/tools/agent_tool_list.h"

namespace quorvex::tools {

std::optional<Json> build_tool_schemas(std::string_view wire_name) {
  const ToolDeclaration* tool = find_tool_declaration(wire_name);
  if (tool == nullptr || tool->schema == nullptr) return std::nullopt;
  return tool->schema();
}

}  // namespace quorvex::tools
