#pragma once
// Which conditional agent tools a turn offers the model (the provider tool objects of the offered tools
// come from tools/schemas/provider_tools.h), and a small list helper of the offer. Each tool declares its own
// offer rule (agent/core/tool_offer.h); this asks the declaration of the name.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/tool_offer.h"
#include "records/stored/mcp_records.h"

namespace quorvex::tools {

// Whether the conditional tool (exact name) is offered; any other name never is.
bool tool_offered(std::string_view name, const ToolOfferSettings& settings, const ToolOfferFlags& flags);

// True when the item carries no name or its name is not in the set (an empty set keeps everything).
bool keep_unlisted(const std::optional<std::string>& name, const std::set<std::string, std::less<>>& listed);

}  // namespace quorvex::tools
