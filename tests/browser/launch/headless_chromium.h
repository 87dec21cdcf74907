#pragma once
// The agent browser for tests: Debian's chromium, headless (without its sandbox when the tests run
// as root), with its profiles in a temporary agent data folder.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browser/core/agent_browser_settings.h"
#include "testing/temp_dir.h"

namespace quorvex::browser::testing {

inline const std::filesystem::path kTestChromium = "/usr/bin/chromium";

inline bool test_chromium_installed() { return std::filesystem::is_regular_file(kTestChromium); }

inline AgentBrowserSettings headless_chromium_settings(const std::filesystem::path& agent_data) {
  AgentBrowserSettings settings;
  settings.agent_data_dir = agent_data;
  settings.chrome_beta_candidates = {"/usr/bin/google-chrome-beta", kTestChromium};
  settings.headless = true;
  settings.no_sandbox = ::geteuid() == 0;
  return settings;
}

// A file standing in for an installed browser (for the tests that never start it).
inline std::filesystem::path fake_browser_file(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  const auto file = folder / name;
  std::ofstream(file) << "#!/bin/sh\nexit 0\n";
  return file;
}

}  // namespace quorvex::browser::testing
