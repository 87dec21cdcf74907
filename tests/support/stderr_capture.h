#pragma once
// Captures what the process writes to standard error while it lives.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvex::testing {

class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    std::string pattern = "/tmp/quorvex-stderr-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    ::close(fd);
    path_ = pattern;
    // Appending, so reading the file never moves the writers' position.
    const int append_fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(append_fd, STDERR_FILENO);
    ::close(append_fd);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() {
    restore();
    ::unlink(path_.c_str());
  }

  // Stops capturing and returns everything captured.
  std::string finish() {
    restore();
    return peek();
  }

  // Everything captured so far; capturing goes on.
  std::string peek() const {
    std::fflush(stderr);
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  std::string path_;
  int saved_ = -1;
};

}  // namespace quorvex::testing
