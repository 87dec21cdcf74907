#pragma once
// Starts the desktop application from the command line when no instance
// answers.

#include <filesystem>
#include <optional>

#include "support/result.h"

namespace quorvex::cli {

// Starts `executable` again without arguments (so it opens its window), in a
// session of its own, with this process's environment, working folder and
// standard streams (those that are terminals; the others are /dev/null for
// it, so a pipe from the command line ends when the command line does), and
// returns without waiting for it. The new process is
// not a child of this one (an intermediate process starts it and ends at
// once), so it is never left as a zombie here and lives on after the command
// line ends. Fails with a text when the executable is unknown or cannot be
// started.
Status launch_desktop_app(const std::optional<std::filesystem::path>& executable);

}  // namespace quorvex::cli
