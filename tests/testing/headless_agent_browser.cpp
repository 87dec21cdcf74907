#include "testing/headless_agent_browser.h"

#include <unistd.h>

namespace quorvex::testing {

browser::AgentBrowserSettings headless_agent_browser_settings(const std::filesystem::path& data_dir) {
  browser::AgentBrowserSettings settings;
  settings.agent_data_dir = data_dir;
  settings.chrome_beta_candidates = {kTestChromium};
  settings.headless = true;
  settings.no_sandbox = ::geteuid() == 0;
  return settings;
}

std::shared_ptr<browser::AgentBrowser> make_headless_agent_browser(runtime::Runtime& runtime,
                                                                   const std::filesystem::path& data_dir) {
  return std::make_shared<browser::AgentBrowser>(runtime, headless_agent_browser_settings(data_dir));
}

}  // namespace quorvex::testing
