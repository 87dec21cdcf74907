#pragma once
// The application's agent browser: where its data lives, where each kind of browser is looked
// for on this system, and how it is started, all settled here at start-up and handed down.

#include <filesystem>
#include <optional>
#include <vector>

#include "browser/core/agent_browser_settings.h"
#include "ports/app_settings.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

// Opera is looked for at /usr/bin/opera; Chrome Beta at /usr/bin/google-chrome-beta and
// /opt/google/chrome-beta/chrome, and then Debian's /usr/bin/chromium stands in for it (the same
// engine and protocol). Headless when QUORVEX_AGENT_BROWSER_HEADLESS is "1"; without the
// browser's sandbox when the application runs as root (the sandbox refuses to start then). The home
// folder (when known) is what "~" in an address the model writes stands for.
browser::AgentBrowserSettings agent_browser_settings(std::optional<std::filesystem::path> data_dir,
                                                     const ports::AppSettings& settings,
                                                     const std::filesystem::path& home, bool running_as_root);

// Makes the application's one agent browser and registers it with the application's state; its
// pages open no file in `unreachable` (the application's own folders, see terminal_jail.h).
void register_agent_browser(shell::App& app, const ports::AppSettings& settings, const std::filesystem::path& home,
                            std::vector<std::filesystem::path> unreachable);

}  // namespace quorvex::app
