#include "testing/streaming_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quorvex::testing {

StreamingChild::StreamingChild(const std::string& program, const std::vector<std::string>& args) {
  ::signal(SIGPIPE, SIG_IGN);
  // Everything the child needs is built before fork: no allocation after it.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0) ::dup2(null_in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_thread_ = std::thread([this, fd = out_pipe[0]] { gather(fd, out_, out_ended_); });
  err_thread_ = std::thread([this, fd = err_pipe[0]] { gather(fd, err_, err_ended_); });
}

int StreamingChild::wait_for_exit(std::chrono::milliseconds wait) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

StreamingChild::~StreamingChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool reaped = false;
    for (int i = 0; i < 200 && !reaped; ++i) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      reaped = done == pid_ || (done < 0 && errno != EINTR);
      if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!reaped) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (out_thread_.joinable()) out_thread_.join();
  if (err_thread_.joinable()) err_thread_.join();
}

void StreamingChild::gather(int fd, std::string& into, bool& ended) {
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::lock_guard<std::mutex> lock(mutex_);
    into.append(buffer, static_cast<std::size_t>(got));
    changed_.notify_all();
  }
  ::close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  ended = true;
  changed_.notify_all();
}

bool StreamingChild::wait_for_output(const std::string& text, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Each look searches only what came since the last one (and the text's length before it), so a
  // long output is searched once.
  std::size_t from = 0;
  bool found = false;
  auto look = [&] {
    found = out_.find(text, from) != std::string::npos;
    if (!found && out_.size() >= text.size()) from = out_.size() - text.size() + 1;
    return found || out_ended_;
  };
  changed_.wait_for(lock, wait, look);
  return found;
}

pid_t StreamingChild::pid() const { return pid_; }

bool StreamingChild::wait_for_end(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, wait, [this] { return out_ended_ && err_ended_; });
}

std::string StreamingChild::output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}

std::string StreamingChild::errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

}  // namespace quorvex::testing
