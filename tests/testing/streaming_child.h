#pragma once
// A program a test starts and reads while it runs (a client holding a stream open, say): its
// standard output is gathered as it comes, a test waits, bounded, for a text to appear in it, and
// the program is ended (SIGTERM, then SIGKILL) and reaped when the object goes away.
//
//   StreamingChild curl("curl", {"-sN", url});
//   ASSERT_TRUE(curl.wait_for_output("peer_ready"));

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::testing {

class StreamingChild {
 public:
  // `program` is looked up in PATH; standard input is empty, standard error is gathered too.
  StreamingChild(const std::string& program, const std::vector<std::string>& args);
  ~StreamingChild();
  StreamingChild(const StreamingChild&) = delete;
  StreamingChild& operator=(const StreamingChild&) = delete;

  // Whether `text` is in the output within `wait` (false also when the output ends without it).
  bool wait_for_output(const std::string& text, std::chrono::milliseconds wait = std::chrono::seconds(20));
  // Whether the program's output and errors have ended (it exited, or closed them) within `wait`.
  bool wait_for_end(std::chrono::milliseconds wait = std::chrono::seconds(20));
  std::string output() const;
  // For signals a test sends it (SIGSTOP, SIGCONT, ...).
  pid_t pid() const;
  // Waits, bounded, for the program to end and reaps it: its exit code, or 128 and the signal's
  // number when a signal ended it, as a shell reports it; -1 when it did not end within `wait`.
  int wait_for_exit(std::chrono::milliseconds wait = std::chrono::seconds(20));
  std::string errors() const;

 private:
  void gather(int fd, std::string& into, bool& ended);

  pid_t pid_ = -1;
  std::thread out_thread_;
  std::thread err_thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_;
  std::string err_;
  bool out_ended_ = false;
  bool err_ended_ = false;
};

}  // namespace quorvex::testing
