#include "browser/launch/agent_browser_paths.h"

#include <system_error>

#include "browser/launch/agent_browser_process.h"
#include "support/private_files.h"

namespace quorvex::browser {

Result<std::filesystem::path> agent_data_dir(const AgentBrowserProcess& process) {
  const auto& folder = process.settings().agent_data_dir;
  if (!folder || folder->empty()) return Err("agent data dir not configured");
  return *folder;
}

Result<std::filesystem::path> agent_browsers_dir(const AgentBrowserProcess& process) {
  auto data = agent_data_dir(process);
  if (!data) return data;
  return *data / "agent-browsers";
}

Result<std::filesystem::path> agent_browser_profile_dir(const AgentBrowserProcess& process, AgentBrowserKind kind) {
  auto settings = agent_browsers_dir(process);
  if (!settings) return settings;
  return *settings / std::string(agent_browser_kind_id(kind)) / "profile";
}

Result<std::filesystem::path> agent_browser_preference_path(const AgentBrowserProcess& process) {
  auto settings = agent_browsers_dir(process);
  if (!settings) return settings;
  return *settings / "provider.json";
}

Result<std::filesystem::path> browser_captures_dir(const AgentBrowserProcess& process) {
  auto data = agent_data_dir(process);
  if (!data) return data;
  auto folder = *data / "browser-captures";
  if (Status made = ensure_private_folder(folder); !made.ok())
    return Err("Could not create browser captures dir: " + made.error());
  return folder;
}

}  // namespace quorvex::browser
