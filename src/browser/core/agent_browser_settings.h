#pragma once
// Where the agent browser lives and how it is started: read by the application at start-up and
// handed down, so nothing below the application reads the environment for it.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace quorvex::browser {

// A rectangle on the screen, in the desktop's pixels.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// Where the application's window is (its outer frame) and the work area of the screen it is on.
struct AppWindowPlace {
  ScreenRect window;
  ScreenRect work_area;
};

struct AgentBrowserSettings {
  // The agent data folder (the application's data folder); none: every path answers
  // "agent data dir not configured".
  std::optional<std::filesystem::path> agent_data_dir;
  // Where each kind's executable is looked for, in order (the first existing file wins).
  std::vector<std::filesystem::path> opera_candidates;
  std::vector<std::filesystem::path> chrome_beta_candidates;
  // Started without a window (tests, machines without a display).
  bool headless = false;
  // Started without the browser's sandbox: needed where the app runs as root.
  bool no_sandbox = false;
  // The user's home folder, for addresses the model writes as "~" or "~/..." (none: no expansion).
  std::optional<std::filesystem::path> home_dir;
  // The application's own folders (data, cache, configuration and shell folders, the session's
  // runtime folder): no page of the agent browser opens a file in them, whatever a chat binds.
  std::vector<std::filesystem::path> app_folders;
  // Where the application's window is now, asked when a windowed browser starts so that its window
  // opens beside the application's instead of over it; none (or an empty answer): the browser
  // places its window itself. Called on a runtime thread.
  std::function<std::optional<AppWindowPlace>()> app_window_place;
};

}  // namespace quorvex::browser
