#pragma once
// The signals that ask a running application to end (SIGTERM from a session or
// a service manager, SIGINT from Ctrl-C in the terminal that started it, SIGHUP
// when that terminal closes) end it as quitting does: its exit clean-up runs
// (the peer session file is removed, terminals and servers it started stop).

#include <thread>

#include "shell/app.h"

namespace quorvex::app {

// While it lives, the first of those signals asks `app` to exit with the code
// 128 + the signal's number, as a shell reports a command that a signal ended;
// a second one ends the process at once, as if nothing caught it. A signal the
// process was started with ignored (nohup, a background job) stays ignored.
// One at a time in a process; the previous handling comes back when it goes.
class ExitSignals {
 public:
  explicit ExitSignals(shell::App& app);
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  std::thread watcher_;
};

}  // namespace quorvex::app
