#include "app/agent_browser_setup.h"

#include <unistd.h>

#include <memory>
#include <utility>

#include "browser/agent_browser.h"
#include "shell/app.h"
#include "support/text.h"

namespace quorvex::app {

browser::AgentBrowserSettings agent_browser_settings(std::optional<std::filesystem::path> data_dir,
                                                     const ports::AppSettings& settings,
                                                     const std::filesystem::path& home, bool running_as_root) {
  browser::AgentBrowserSettings made;
  made.agent_data_dir = std::move(data_dir);
  made.opera_candidates = {"/usr/bin/opera"};
  made.chrome_beta_candidates = {"/usr/bin/google-chrome-beta", "/opt/google/chrome-beta/chrome",
                                 "/usr/bin/chromium"};
  made.headless = trimmed(settings.agent_browser_headless.value_or("")) == "1";
  made.no_sandbox = running_as_root;
  if (!home.empty()) made.home_dir = home;
  return made;
}

void register_agent_browser(shell::App& app, const ports::AppSettings& settings, const std::filesystem::path& home,
                            std::vector<std::filesystem::path> unreachable) {
  std::optional<std::filesystem::path> data_dir;
  if (auto data = app.app_data_dir(); data.ok()) data_dir = *data;
  browser::AgentBrowserSettings made = agent_browser_settings(std::move(data_dir), settings, home, ::geteuid() == 0);
  made.app_folders = std::move(unreachable);
  // A windowed browser opens beside the application's window, where the window system says it is.
  made.app_window_place = [&app]() -> std::optional<browser::AppWindowPlace> {
    auto place = app.backend().focused_window_place();
    if (!place) return std::nullopt;
    auto rect = [](const shell::ScreenBox& box) { return browser::ScreenRect{box.left, box.top, box.width, box.height}; };
    return browser::AppWindowPlace{rect(place->frame), rect(place->work_area)};
  };
  app.state().manage(std::make_shared<browser::AgentBrowser>(app.runtime(), std::move(made)));
}

}  // namespace quorvex::app
