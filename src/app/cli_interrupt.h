#pragma once
// Ctrl+C while the command line waits on the desktop app ends the command with a word on what goes
// on: the app keeps running a turn it has started, and shows its reply in the window.

namespace quorvex::app {

// The message the command prints on Ctrl+C, on standard error.
extern const char kCliInterruptNotice[];

// While it lives, SIGINT prints that notice and ends the process with 130, as a shell reports a
// command Ctrl+C ended. A SIGINT the process was started with ignored stays ignored; the previous
// handling comes back when it goes. One at a time in a process.
class CliInterruptNotice {
 public:
  CliInterruptNotice();
  ~CliInterruptNotice();
  CliInterruptNotice(const CliInterruptNotice&) = delete;
  CliInterruptNotice& operator=(const CliInterruptNotice&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace quorvex::app
