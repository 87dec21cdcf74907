#pragma once
// Starts the desktop application from the command line when no instance
// answers.

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "cli/cli_setup.h"
#include "support/result.h"

namespace quorvex::cli {

// An application the command line started. It is the command line's child
// for as long as the command line runs (so the command line learns how it
// ended); once the command line ends, the system's reaper takes it over.
class StartedDesktopApp {
 public:
  explicit StartedDesktopApp(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }
  // How it ended, once it has (it is reaped then); none while it runs. Never blocks.
  std::optional<AppEnding> ending();

 private:
  pid_t pid_;
  std::optional<AppEnding> ended_;
};

// Starts `executable` again without arguments (so it opens its window), in a
// session of its own, with this process's environment, working folder and
// standard streams (those that are terminals; the others are /dev/null for
// it, so a pipe from the command line ends when the command line does), and
// returns without waiting for it. Fails with a text when the executable is
// unknown or cannot be started.
Result<StartedDesktopApp> launch_desktop_app(const std::optional<std::filesystem::path>& executable);

}  // namespace quorvex::cli
