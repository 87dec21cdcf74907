#pragma once
// Ctrl+C while the command line waits on the desktop app ends the command with a word on what goes
// on: the app keeps running a turn it has started, and shows its reply in the window. So do the
// other ends a waiting command meets: SIGTERM (a `timeout` wrapper, a process manager) and SIGHUP
// (its terminal closed, an ssh session dropped).

namespace quorvex::app {

// The message the command prints on Ctrl+C, on standard error.
extern const char kCliInterruptNotice[];

// While it lives, SIGINT, SIGTERM and SIGHUP print that notice and end the process with 128 and the
// signal's number (130 for Ctrl+C), as a shell reports a command a signal ended. A signal the process
// was started with ignored stays ignored (nohup's SIGHUP); the previous handling comes back when it
// goes. One at a time in a process.
class CliInterruptNotice {
 public:
  CliInterruptNotice();
  ~CliInterruptNotice();
  CliInterruptNotice(const CliInterruptNotice&) = delete;
  CliInterruptNotice& operator=(const CliInterruptNotice&) = delete;

 private:
  bool installed_[3] = {false, false, false};
};

}  // namespace quorvex::app
