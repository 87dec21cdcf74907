#pragma once
// Which conditional agent tools a turn offers the model (the provider tool objects of the offered tools
// come from tools/schemas/provider_tools.h), and a small list helper of the offer.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/stored/mcp_records.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::tools {

// The tool settings of a turn: the house-tool switches of the window's tool preferences, where the
// workspace runs ("local", "desktop", "browser", "kestrevo"; trimmed before every test) and the five gates
// the turn sets.
struct ToolOfferSettings {
  bool house_whiteboard = false;
  bool house_snippets = false;
  bool house_browser = false;
  std::string runtime;
  bool mcp_gate = false;
  bool research_gate = false;
  bool analysis_gate = false;
  bool browser_gate = false;
  bool workspace_gate = false;
};

// The offer flags of one request of the turn. `restricted` withholds the tools that need an unrestricted
// turn; the others open the tools that need something ready first.
struct ToolOfferFlags {
  bool restricted = false;
  bool edits_ready = false;
  bool terminal_stop_ready = false;
  bool terminal_send_ready = false;
  bool browser_ready = false;
  bool webmcp_ready = false;
};

// Whether the conditional tool (exact name) is offered; any other name never is.
bool tool_offered(std::string_view name, const ToolOfferSettings& settings, const ToolOfferFlags& flags);

// True when the item carries no name or its name is not in the set (an empty set keeps everything).
bool keep_unlisted(const std::optional<std::string>& name, const std::set<std::string, std::less<>>& listed);

}  // namespace quorvex::tools
