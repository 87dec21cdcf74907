#pragma once
// Starting outside programs: by an argument vector (never through a shell),
// either left to run on their own or run to the end with their output kept.

#include <chrono>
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

// Whether a search path's entries that are not absolute (an empty one is the current folder) are searched.
// Probes that run whatever they find skip them, so a workspace's own files never stand in for a tool.
enum class RelativePathEntries { Search, Skip };

// The executable file `name` names in the search path (PATH's form: folders joined by ':', an
// empty one meaning the current folder), or the name itself when it holds a "/".
std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view search_path,
                                                  RelativePathEntries relative = RelativePathEntries::Search);
bool command_exists_on_path(std::string_view name, std::string_view search_path);

// The program the app itself runs by this name (a checker, a probe, an editor, git, bubblewrap): found
// on the search path with its relative and empty entries skipped, so a file of the folder the app
// happens to work in never stands in for it; a name holding a "/" is taken as it is.
std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path);

// A program run to its end (or to its time limit) with both outputs kept.
struct CapturedRun {
  std::string out;
  std::string err;
  int wait_status = 0;     // as waitpid reports it
  bool timed_out = false;  // the time limit ran out and the program's process group was killed
  bool exited_zero() const;
};

// Runs an argument vector (the program's path first) to its end, or to the time limit, which ends its
// whole process group; the system's text when it cannot be started. What the app runs on an agent's
// behalf goes through one that jails it.
using CapturedRunner = std::function<Result<CapturedRun>(const std::vector<std::string>& argv,
                                                         std::chrono::milliseconds time_limit)>;

// Runs the program (a path, or a name looked up on the process's PATH) with standard input on /dev/null,
// in `working_dir` unless that is empty, in a process group of its own. With a time limit, the whole group is
// killed when it runs out, so a program that hangs (or leaves children holding its outputs) ends the run
// then. Fails with the system's text when the program cannot be started.
Result<CapturedRun> run_captured(const std::filesystem::path& working_dir, const std::string& program,
                                 const std::vector<std::string>& args,
                                 std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

// Runs the program in `working_dir` to its end. Exit code 0 is success; otherwise
// "<program> <args joined by blanks> failed. <trimmed standard error, else standard output>", the
// program named as `shown` when that is given (a name for a program run by its path).
Status run_command_checked(const std::filesystem::path& working_dir, const std::string& program,
                           const std::vector<std::string>& args, std::string_view shown = {});

}  // namespace quorvex::system
