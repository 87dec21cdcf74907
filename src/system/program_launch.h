#pragma once
// Starting outside programs: by an argument vector (never through a shell),
// either left to run on their own or run to the end with their output kept.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::system {

struct LaunchRequest {
  std::string program;  // a name looked up on PATH, or a path
  std::vector<std::string> args;
  std::optional<std::filesystem::path> working_dir;

  bool operator==(const LaunchRequest&) const = default;
};

// Starts a program and returns once it runs; the system's error text when it cannot be started.
using ProgramLauncher = std::function<Status(const LaunchRequest&)>;

// Starts the program in its own session with standard input and output on /dev/null and no
// other descriptors of ours; it is never waited for (a background thread reaps it).
Status launch_detached(const LaunchRequest& request);

// The executable file `name` names in the search path (PATH's form: folders joined by ':', an
// empty one meaning the current folder), or the name itself when it holds a "/".
std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view search_path);
bool command_exists_on_path(std::string_view name, std::string_view search_path);

// Runs the program in `working_dir` to its end. Exit code 0 is success; otherwise
// "<program> <args joined by blanks> failed. <trimmed standard error, else standard output>".
Status run_command_checked(const std::filesystem::path& working_dir, const std::string& program,
                           const std::vector<std::string>& args);

}  // namespace quorvex::system
