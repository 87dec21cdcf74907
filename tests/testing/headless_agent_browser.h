#pragma once
// The agent browser as tests run it: Debian's Chromium, headless, with its data in a folder of the
// test's own, and without the browser's sandbox when the tests run as root.
//
//   auto browser = make_headless_agent_browser(runtime_, data_folder);
//   ... browser::browser_tool_dispatch(*browser, request, cancel) ...
//   browser.reset();  // before the runtime goes: the browser it started is ended

#include <filesystem>
#include <memory>

#include "browser/agent_browser.h"
#include "browser/core/agent_browser_settings.h"
#include "runtime/runtime.h"

namespace quorvex::testing {

inline constexpr const char* kTestChromium = "/usr/bin/chromium";

browser::AgentBrowserSettings headless_agent_browser_settings(const std::filesystem::path& data_dir);
std::shared_ptr<browser::AgentBrowser> make_headless_agent_browser(runtime::Runtime& runtime,
                                                                   const std::filesystem::path& data_dir);

}  // namespace quorvex::testing
