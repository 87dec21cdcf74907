#pragma once
// What a test reads of another process in /proc. Such a process may end while it is read: the read
// then fails (ESRCH), which an ifstream's stream-buffer iterator throws from. These read with
// read(2) and take a process that ended as one that is not there.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::testing {

// The whole file (a process's cmdline, environ, stat…); empty when it cannot be read.
std::string read_process_file(const std::filesystem::path& file);

// The fields of /proc/<pid>/stat the tests look at.
struct ProcessStat {
  std::string name;  // the command name, without its parentheses
  char state = 0;    // 'R', 'S', 'Z' for a zombie, …
  long parent = 0;
  long group = 0;    // the process group
  long session = 0;
};

// The stat of the process whose /proc entry this is (e.g. "/proc/42"); none once it is gone.
std::optional<ProcessStat> read_process_stat(const std::filesystem::path& process);
std::optional<ProcessStat> read_process_stat(pid_t pid);

// A live child of `parent` (zombies left out) whose command name is `name`, as the kernel keeps it
// (15 characters: "WebKitWebProces" for WebKit's web process).
std::optional<pid_t> child_process_named(pid_t parent, std::string_view name);

// The NUL-separated entries of a process's environment as it was started (what the program that
// runs in it was given by exec, whatever it set or unset since).
std::vector<std::string> process_environment(pid_t pid);
// The value of `name` among such entries; none when it is not there.
std::optional<std::string> environment_value(const std::vector<std::string>& environment, std::string_view name);

// GLIBC_TUNABLES as a process was started with it. The dynamic loader cuts the variable's text in
// place at each ':' as it reads the tunables, so that /proc shows each further tunable as an entry
// of its own after it: they are joined again here.
std::optional<std::string> started_tunables(const std::vector<std::string>& environment);

// The ids of the live processes (zombies left out) of the process group.
std::vector<int> process_group_members(long group);

// Who listens on a TCP port of this machine (IPv4 or IPv6, any address), seen from one process: no
// one, only that process, or others too. A connection that succeeds proves only that some process
// listens there, and two programs can listen on one port (one on 127.0.0.1, one on every address).
enum class PortListeners { kNone, kOnlyTheProcess, kOthers };
PortListeners port_listeners(pid_t pid, unsigned short port);

}  // namespace quorvex::testing
