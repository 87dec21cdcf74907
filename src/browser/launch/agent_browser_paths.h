#pragma once
// Where the agent browser's files live under the agent data folder: the settings folder
// `agent-browsers` with the preference file `provider.json` and one profile folder per kind
// (`agent-browsers/<id>/profile`), and the screenshots folder `browser-captures`.

#include <filesystem>

#include "browser/core/agent_browser_kind.h"
#include "support/result.h"

namespace quorvex::browser {

class AgentBrowserProcess;

// Each fails with "agent data dir not configured" when the settings name no agent data folder.
Result<std::filesystem::path> agent_data_dir(const AgentBrowserProcess& process);
Result<std::filesystem::path> agent_browsers_dir(const AgentBrowserProcess& process);
Result<std::filesystem::path> agent_browser_profile_dir(const AgentBrowserProcess& process, AgentBrowserKind kind);
Result<std::filesystem::path> agent_browser_preference_path(const AgentBrowserProcess& process);

// Creates (with its parents) and gives the captures folder; "Could not create browser captures
// dir: <system error>" when it cannot be made. Blocking.
Result<std::filesystem::path> browser_captures_dir(const AgentBrowserProcess& process);

}  // namespace quorvex::browser
