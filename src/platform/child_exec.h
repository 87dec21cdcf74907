#pragma once
// What a forked child does before its program runs. Everything it needs is prepared before the
// fork; between fork and exec only async-signal-safe calls are made (the parent has other threads).

#include <linux/filter.h>
#include <signal.h>
#include <sys/types.h>

namespace quorvex::platform::detail {

struct ChildExec {
  int report_fd = -1;             // the errno of a failure is written here; close-on-exec
  const char* folder = nullptr;   // null: the parent's folder
  const char* program = nullptr;  // a path, never looked up
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int landlock_ruleset_fd = -1;  // when set: the rule set is enforced on the program
  // The program gets a session keyring of its own (an empty one), so the keys of this process's
  // session are not its to read.
  bool own_session_keyring = false;
  // When set: the system call filter (syscall_filter.h) is applied to the program, last.
  const sock_fprog* syscall_filter = nullptr;
  // These stay open across exec (every other one above the standard streams closes).
  const int* inherited_fds = nullptr;
  int inherited_count = 0;
  // These become the program's descriptors 3, 4, ... in this order (at most kMaxNumberedFds; not
  // together with inherited ones, whose numbers they could take).
  const int* numbered_fds = nullptr;
  int numbered_count = 0;
};

inline constexpr int kMaxNumberedFds = 4;

// Resets the signal dispositions and mask, closes the descriptors above the standard streams at exec,
// enters the folder, joins a session keyring of its own when asked, applies the rule set and the
// system call filter and runs the program. On failure the errno is written to
// `report_fd` and the child ends with 127.
[[noreturn]] void exec_in_child(const ChildExec& exec);

// The keeper of a contained child: this process becomes the subreaper of everything the program
// starts, runs the program in a child of its own (exec_in_child) and stays behind. When the program
// ends, whatever it left running is ended (TERM, then KILL after `kKeeperLeftoverGrace`) and the
// keeper ends with the program's exit code (128 plus the signal's number when a signal ended it).
// SIGUSR1, or the end of the thread that forked the keeper, ends everything at once (KILL). The
// keeper ignores the signals of its process group (TERM, INT, HUP, QUIT); the program does not.
[[noreturn]] void keep_child_tree(const ChildExec& exec, pid_t parent);

// The signal that makes a keeper end everything at once.
inline constexpr int kKeeperEndSignal = SIGUSR1;

}  // namespace quorvex::platform::detail

namespace quorvex::platform {

// Marks every descriptor from `first` on to close when this process runs another program
// (async-signal-safe), so what it opened does not reach that program.
void close_on_exec_from(int first);

}  // namespace quorvex::platform
