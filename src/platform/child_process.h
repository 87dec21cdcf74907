#pragma once
// A child process of its own process group, under a pseudo-terminal or with pipes: a shell command for
// terminal sessions, or a program with its argument vector (never through a shell) for the programs the
// application talks to (MCP servers, the MCP setup builder).
//
// The child runs `/bin/sh -c <command>`, or the argument vector as it stands, in the given folder with the
// inherited environment, less the variables named to be removed and with the added ones set. It is the leader of a new session (setsid;
// under a pseudo-terminal the terminal becomes its controlling terminal), so the command and everything it
// starts share one process group that stop_group() signals as a whole. Every descriptor of ours other than
// the child's standard streams (and those the request hands over by number) is closed in the child.
//
// A contained child takes everything it starts with it, also what leaves its process group (setsid, a
// double fork): when the program ends, when the group is stopped, and when this process ends. Where
// the jail's PID namespace is available (process_jail.h) the program runs in one; elsewhere the child
// is a small keeper that stays the subreaper of the program's processes. A child with a file
// confinement is contained, and the confinement is enforced by the jail's mechanism.
//
// The child is reaped by try_wait() once it and every process of its group have ended; the destructor
// stops a group that still has a process alive and reaps the child, so no zombie outlives the object.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process_jail.h"
#include "support/result.h"

namespace quorvex::platform {

// An owned file descriptor, closed when the object goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

struct ChildSpawnRequest {
  std::string command;  // handed to /bin/sh -c as one argument
  // When not empty: the program's path and its arguments, each one argument, run without a shell
  // (`command` is then unused). A bare name is not looked up: the caller resolves it first.
  std::vector<std::string> argv;
  std::filesystem::path working_dir;  // empty: the child starts in the parent's current folder
  std::vector<std::pair<std::string, std::string>> added_env;  // set in this order, replacing inherited ones
  std::vector<std::string> removed_env_prefixes;               // inherited variables whose name starts so
  std::vector<std::string> removed_env_names;                  // inherited variables of exactly these names
  // When given: only the inherited variables of these names are passed on (and none whose value is a
  // shell function, "() ..."), then the added ones.
  std::optional<std::vector<std::string>> kept_env_names;
  // Everything the child starts ends with it (see above).
  bool contain_process_tree = false;
  // What the child's files may be; enforced by `jail`'s mechanism (nothing when it has none), with the
  // scoping and the session keyring of its own that process_jail.h describes. Implies
  // contain_process_tree.
  std::optional<FileConfinement> files;
  JailSupport jail;
  bool use_pty = false;
  std::uint16_t rows = 30;
  std::uint16_t columns = 120;
  // Pipes only: standard input is a pipe whose writing end is ChildStreams::input (else /dev/null).
  bool pipe_input = false;
  // Descriptors of ours the program gets as its descriptors 3, 4, ... in this order (at most four;
  // ours stay open). Not with `files`, whose jail hands the program descriptors of its own.
  std::vector<int> numbered_fds;
  // Pipes only: standard output or error go to this file (created or emptied, mode 0600) instead of a
  // pipe; the matching stream of ChildStreams then stays invalid.
  std::optional<std::filesystem::path> output_file;
  std::optional<std::filesystem::path> error_file;
};

// The streams of a spawned child, handed to whoever reads and writes them.
struct ChildStreams {
  UniqueFd
      output;      // pseudo-terminal: the master side (read and write); pipes: standard output (non-blocking)
  UniqueFd error;  // pipes only: standard error (non-blocking)
  // Pseudo-terminal: a second descriptor of the master side, for writing; pipes with pipe_input: the
  // writing end of standard input (non-blocking).
  UniqueFd input;
};

class ChildProcess {
 public:
  // How a child is contained (see above).
  enum class Containment { none, keeper, pid_namespace };

  // Starts the child; standard input is /dev/null in pipe mode unless pipe_input asks for a pipe. Fails with
  // the system's text when the folder, the pseudo-terminal, the pipes, the output files or the process
  // cannot be made, or the folder cannot be entered or the program run.
  static Result<std::pair<std::unique_ptr<ChildProcess>, ChildStreams>> spawn(
      const ChildSpawnRequest& request);

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // A descriptor that turns readable when the child ends (a pidfd); -1 when the system has none.
  int exit_fd() const { return exit_fd_.get(); }

  // The exit code once the child has ended: its own code, or 128 plus the signal's number when a signal
  // ended it. Nothing while it runs; for a child jailed in a PID namespace, nothing until the namespace
  // is gone too (its processes end at once, but not in the same instant). An error only when the wait
  // fails.
  //
  // The ended child is reaped only once no other process of its group is alive: until then its id stays
  // taken, so no other process can come to lead a group of that id and a later signal to the group can
  // reach only the child's own processes. Once reaped, the group is never signalled again.
  Result<std::optional<int>> try_wait();

  // Sends a signal to every process of the child's group. False when none was left to receive it.
  bool signal_group(int signal_number);

  // True while a process of the child's group is alive (zombies do not count; the child is reaped here
  // when it has ended).
  bool group_alive();

  // Ends the whole group: SIGTERM, then SIGKILL to what is left once `grace` has passed, and waits (up to
  // `grace` again) for the group to be gone. True when no process of the group is left.
  bool stop_group(std::chrono::milliseconds grace);

 private:
  ChildProcess(pid_t pid, Containment containment) : pid_(pid), containment_(containment) {}
  static Result<std::pair<std::unique_ptr<ChildProcess>, ChildStreams>> spawn_here(
      const ChildSpawnRequest& request);
  Result<std::optional<int>> try_wait_locked();

  pid_t pid_;
  Containment containment_;
  UniqueFd exit_fd_;
  std::mutex mutex_;
  std::optional<int> exit_code_;
  bool tree_ended_ = false;  // a keeper that ended by its own exit: nothing of its group is left
  bool reaped_ = false;
};

// True while a process whose process group is `group` is alive (not a zombie), read from /proc.
bool process_group_alive(pid_t group);

// Reads up to `size` bytes, waiting for either `fd` to be readable or `wake_fd` to be signalled. Returns the
// number of bytes read, 0 at the end of the stream (for a pseudo-terminal: once no process holds its other
// side), and nothing when woken through `wake_fd` while no output is waiting, or on a read error. The
// output streams of spawn() are non-blocking, so a read that finds nothing waits in poll().
std::optional<std::size_t> read_or_wake(int fd, int wake_fd, char* buffer, std::size_t size);

// Writes all of `data`, retrying after interruptions and short writes; the system's text on failure.
Status write_all(int fd, std::string_view data);

// A descriptor that wakes read_or_wake() for good once signalled (an eventfd).
class WakeSignal {
 public:
  static Result<WakeSignal> make();
  void signal();
  int fd() const { return fd_.get(); }

 private:
  explicit WakeSignal(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace quorvex::platform
