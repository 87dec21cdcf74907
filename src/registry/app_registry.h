#pragma once
// What the core keeps per application window (by window label), and the
// terminal sessions of the command-line wrapper commands. Every operation by
// label creates the window's entry when it is missing (src/registry/ holds
// the operations; this header holds the state they work on).

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ports/app_paths.h"
#include "support/named_mutex.h"
#include "support/result.h"
#include "terminal/terminal_host.h"

namespace quorvex::registry {

inline constexpr const char* kDesktopStateLockFailed = "Internal desktop state lock failed.";

// The file-system watcher of a window's workspace. Dropping it stops the
// watcher and ends the window's workspace change handler.
class WorkspaceWatcher {
 public:
  virtual ~WorkspaceWatcher() = default;
};

struct WindowEntry {
  std::optional<std::filesystem::path> workspace_root;  // absent until a folder is attached
  std::unique_ptr<WorkspaceWatcher> watcher;
  // "/"-rooted file key -> the file's text before the first change the app made
  // to it since the root was attached ("" for a file that did not exist).
  std::map<std::string, std::string> baselines;
};

using WindowMap = std::map<std::string, WindowEntry>;

// The command-line wrapper sessions by id, in a terminal host of their own: the windows' terminal
// commands never see them, nor these commands the windows' sessions. Empty at start-up and never
// written to disk; the host ends every session still running when it goes.
using CliWrapperSessions = std::unique_ptr<terminal::TerminalHost>;

// Starts watching a newly attached workspace root for a window (the change
// handler and the tree generation belong to the starter). Called with the
// window map locked; an error is the watcher's error text.
using WatchStarter = std::function<Result<std::unique_ptr<WorkspaceWatcher>>(
    const std::string& label, const std::filesystem::path& root)>;

class AppRegistry {
 public:
  // `paths`: the application's folders, where the windows' brain folders are.
  explicit AppRegistry(ports::AppPaths paths = {});

  const ports::AppPaths& paths() const { return paths_; }

  // The window map; a poisoned lock answers "Internal desktop state lock failed.".
  Result<NamedMutex<WindowMap>::Guard> lock_windows();
  // The window map for start-up, where a poisoned lock is fatal ("desktop registry lock").
  NamedMutex<WindowMap>::Guard lock_windows_or_fatal();

  // Drops the entry of a window that went away; a poisoned lock leaves it.
  void remove_window(const std::string& label);

  // The command-line wrapper sessions; a poisoned lock answers "Internal desktop state lock failed.".
  Result<NamedMutex<CliWrapperSessions>::Guard> lock_cli_wrapper_sessions();

  // The folder the application process runs in, as the start-up read it (else the reason it could
  // not), where a wrapper session starts when the window names no folder. Set once at start-up.
  void set_process_folder(Result<std::filesystem::path> folder) { process_folder_ = std::move(folder); }
  const Result<std::filesystem::path>& process_folder() const { return process_folder_; }

  // Set once at start-up by the workspace tree watcher; until then attached
  // roots are not watched.
  void set_watch_starter(WatchStarter starter);
  const WatchStarter& watch_starter() const { return watch_starter_; }

 private:
  const ports::AppPaths paths_;
  NamedMutex<WindowMap> windows_;
  NamedMutex<CliWrapperSessions> cli_wrapper_sessions_;
  Result<std::filesystem::path> process_folder_;
  WatchStarter watch_starter_;
};

}  // namespace quorvex::registry
