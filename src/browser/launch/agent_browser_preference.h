#pragma once
// The stored choice of agent browser (`provider.json`) and the status record that reports it.

#include <optional>
#include <string_view>
#include <vector>

#include "browser/core/agent_browser_kind.h"
#include "support/result.h"

namespace quorvex::browser {

class AgentBrowserProcess;

// The stored preference, read afresh: none when the file's metadata cannot be read (no file);
// "Could not read agent browser preference: <system error>" or "Agent browser preference is
// invalid: <reader error>" otherwise. Blocking.
Result<std::optional<AgentBrowserKind>> load_agent_browser_preference(const AgentBrowserProcess& process);

// Writes `provider.json` through `.provider.json.tmp` moved into place, creating the settings
// folder first ("Could not create agent browser settings directory: <error>"). Blocking.
Status store_agent_browser_preference(const AgentBrowserProcess& process, AgentBrowserKind kind);

struct AgentBrowserStatus {
  std::vector<AgentBrowserChoice> choices;      // Opera, then Google Chrome Beta
  std::optional<std::string_view> preferred_id;    // absent without a stored preference
  std::optional<std::string_view> preferred_name;  // likewise
  // With a preference: an instance of that kind is recorded. Without: an instance is recorded.
  bool running = false;
  bool operator==(const AgentBrowserStatus&) const = default;
};

// The status, or the error of load_agent_browser_preference. Blocking.
Result<AgentBrowserStatus> agent_browser_status(const AgentBrowserProcess& process);

}  // namespace quorvex::browser
