#include "agent/catalogue/tool_offer_filter.h"

#include "agent/core/tool_unit.h"
#include "agent/tools/agent_tool_list.h"

namespace quorvex::tools {

bool tool_offered(std::string_view name, const ToolOfferSettings& s, const ToolOfferFlags& f) {
  const ToolDeclaration* tool = find_tool_declaration(name);
  return tool && tool->offered && tool->offered(s, f);
}

bool keep_unlisted(const std::optional<std::string>& name, const std::set<std::string, std::less<>>& listed) {
  return !name || !listed.contains(*name);
}

}  // namespace quorvex::tools
