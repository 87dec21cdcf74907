#include "browser/launch/agent_browser_preference.h"

#include <fstream>
#include <system_error>

#include "browser/launch/agent_browser_paths.h"
#include "browser/launch/agent_browser_process.h"
#include "records/stored/provider_preference.h"
#include "support/files.h"
#include "support/private_files.h"

namespace quorvex::browser {

namespace stored = records::stored;

namespace {

AgentBrowserKind kind_of(stored::AgentBrowserChoice choice) {
  return choice == stored::AgentBrowserChoice::kOpera ? AgentBrowserKind::kOpera : AgentBrowserKind::kChromeBeta;
}

stored::AgentBrowserChoice choice_of(AgentBrowserKind kind) {
  return kind == AgentBrowserKind::kOpera ? stored::AgentBrowserChoice::kOpera : stored::AgentBrowserChoice::kChromeBeta;
}

}  // namespace

Result<std::optional<AgentBrowserKind>> load_agent_browser_preference(const AgentBrowserProcess& process) {
  auto file = agent_browser_preference_path(process);
  if (!file) return Err(file);
  std::error_code error;
  const auto status = std::filesystem::status(*file, error);
  if (error || !std::filesystem::exists(status)) return std::optional<AgentBrowserKind>{};
  auto text = read_text_file(*file);
  if (!text) return Err("Could not read agent browser preference: " + text.error());
  auto preference = stored::read_provider_preference(*text);
  if (!preference) return Err("Agent browser preference is invalid: " + preference.error());
  return std::optional<AgentBrowserKind>(kind_of(preference->provider));
}

Status store_agent_browser_preference(const AgentBrowserProcess& process, AgentBrowserKind kind) {
  auto folder = agent_browsers_dir(process);
  if (!folder) return Err(folder);
  if (Status made = ensure_private_folder(*folder); !made.ok())
    return Err("Could not create agent browser settings directory: " + made.error());
  auto text = stored::write_provider_preference(stored::ProviderPreference{choice_of(kind)});
  if (!text) return Err(text);
  // The settings folder and the file are the user's alone (0700 and 0600), written atomically.
  if (Status written = write_private_file(*folder / "provider.json", *text); !written.ok())
    return Err("Could not write agent browser preference: " + written.error());
  return Status{};
}

Result<AgentBrowserStatus> agent_browser_status(const AgentBrowserProcess& process) {
  auto preferred = load_agent_browser_preference(process);
  if (!preferred) return Err(preferred);
  const auto recorded = process.recorded_kind();
  const bool instance_known = agent_browser_running(process);
  AgentBrowserStatus status;
  status.choices = agent_browser_choices(process.settings(), {kAgentBrowserKinds.begin(), kAgentBrowserKinds.end()},
                                         *preferred);
  if (*preferred) {
    status.preferred_id = agent_browser_kind_id(**preferred);
    status.preferred_name = agent_browser_display_name(**preferred);
    status.running = recorded == **preferred && instance_known;
  } else {
    status.running = !recorded && instance_known;
  }
  return status;
}

}  // namespace quorvex::browser
