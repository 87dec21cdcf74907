#include "testing/test_host_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "testing/child_process.h"

extern char** environ;

namespace quorvex::testing {
namespace {

std::filesystem::path make_temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvex-host-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // the host is gone; its absence shows in the answers
    written += static_cast<std::size_t>(put);
  }
}

}  // namespace

TestHostProcess::TestHostProcess(TestHostOptions options) : options_(std::move(options)) {
  ::signal(SIGPIPE, SIG_IGN);

  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  if (!options_.env.contains("HOME")) {
    temp_root_ = make_temp_root();
    home_ = temp_root_ / "home";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(temp_root_ / "run");
    ::chmod((temp_root_ / "run").c_str(), 0700);
    env["HOME"] = home_.string();
    env["XDG_DATA_HOME"] = (home_ / ".local" / "share").string();
    env["XDG_CONFIG_HOME"] = (home_ / ".config").string();
    env["XDG_CACHE_HOME"] = (home_ / ".cache").string();
    env["XDG_RUNTIME_DIR"] = (temp_root_ / "run").string();
    env.erase("APPDATA");
    env.erase("LOCALAPPDATA");
  }
  // The peer server takes a port the system picks, so hosts running side by side never contend for
  // the standard range; a test of the range names its own.
  env["QUORVEX_PEER_PORTS"] = "0";
  for (const auto& [key, value] : options_.env) {
    if (value) env[key] = *value; else env.erase(key);
  }
  for (const auto& [key, value] : env) child_env_.values.emplace(key, value);

  // Everything the child needs is built before fork: no allocation after it.
  std::string program =
      options_.program.empty() ? built_program("quorvex-test-host").string() : options_.program.string();
  std::vector<std::string> args = options_.args;
  std::vector<char*> argv{program.data()};
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (const auto& [key, value] : env) env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::setpgid(0, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  stdin_fd_ = in_pipe[1];
  out_thread_ = std::thread([this, fd = out_pipe[0]] { read_output(fd); });
  err_thread_ = std::thread([this, fd = err_pipe[0]] { read_errors(fd); });
}

TestHostProcess::~TestHostProcess() {
  if (!exit_) {
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
    close_and_wait();
  }
  std::error_code ignored;
  if (!temp_root_.empty()) std::filesystem::remove_all(temp_root_, ignored);
}

void TestHostProcess::send_line(const std::string& line) {
  if (stdin_fd_ >= 0) write_all(stdin_fd_, line + "\n");
}

Json TestHostProcess::send_call(const std::string& command, const Json& args, const std::string& window) {
  Json id = next_id_++;
  send_line(Json{{"id", id}, {"command", command}, {"args", args}, {"window", window}}.dump());
  return id;
}

std::optional<Json> TestHostProcess::call(const std::string& command, const Json& args, const std::string& window) {
  return next_answer(send_call(command, args, window));
}

void TestHostProcess::queue_dialog_answer(const std::optional<std::filesystem::path>& answer) {
  send_line(Json{{"dialogAnswer", answer ? Json(answer->string()) : Json(nullptr)}}.dump());
}

template <class Pick>
std::optional<Json> TestHostProcess::wait_for(Pick pick) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<Json> found;
  changed_.wait_for(lock, options_.wait, [&] {
    found = pick();
    return found.has_value() || output_closed_;
  });
  if (!found) found = pick();
  return found;
}

std::optional<Json> TestHostProcess::next_answer(const Json& id) {
  return wait_for([&]() -> std::optional<Json> {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
      if ((*it)["id"] == id) {
        Json answer = std::move(*it);
        answers_.erase(it);
        return answer;
      }
    }
    return std::nullopt;
  });
}

std::optional<Json> TestHostProcess::next_event(const std::string& name) {
  return wait_for([&]() -> std::optional<Json> {
    for (auto it = unread_events_.begin(); it != unread_events_.end(); ++it) {
      if ((*it)["event"] == name) {
        Json event = std::move(*it);
        unread_events_.erase(it);
        return event;
      }
    }
    return std::nullopt;
  });
}

std::optional<Json> TestHostProcess::event_at(std::size_t index) {
  return wait_for([&]() -> std::optional<Json> {
    if (index < events_.size()) return events_[index];
    return std::nullopt;
  });
}

std::vector<Json> TestHostProcess::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<std::string> TestHostProcess::event_texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return event_texts_;
}

std::vector<std::string> TestHostProcess::stray_lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stray_;
}

std::string TestHostProcess::stderr_text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

TestHostExit TestHostProcess::close_and_wait() {
  if (exit_) return *exit_;
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
  return wait_for_end();
}

TestHostExit TestHostProcess::signal_and_wait(int signal_number) {
  if (exit_) return *exit_;
  ::kill(pid_, signal_number);
  TestHostExit result = wait_for_end();
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
  return result;
}

TestHostExit TestHostProcess::wait_for_end() {
  TestHostExit result;
  auto deadline = std::chrono::steady_clock::now() + options_.wait;
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped = true;
    } else if (done < 0 && errno != EINTR) {
      break;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      reaped = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The pipes close when the host (and anything it started) is gone.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    bool closed = changed_.wait_for(lock, options_.wait, [this] { return output_closed_ && errors_closed_; });
    if (!closed) ::kill(-pid_, SIGKILL);
  }
  if (out_thread_.joinable()) out_thread_.join();
  if (err_thread_.joinable()) err_thread_.join();
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (!result.timed_out && WIFSIGNALED(status)) result.signal_number = WTERMSIG(status);
  result.err = stderr_text();
  exit_ = result;
  return result;
}

TestHostExit TestHostProcess::kill_and_wait() {
  if (!exit_ && pid_ > 0) ::kill(-pid_, SIGKILL);
  return close_and_wait();
}

TestHostOptions TestHostProcess::options_sharing_folders() const {
  if (temp_root_.empty()) {
    TestHostOptions shared;
    shared.env = options_.env;
    return shared;
  }
  return options_for_home(home_, temp_root_ / "run");
}

void TestHostProcess::read_output(int fd) {
  std::string pending;
  char buffer[65536];
  auto take_line = [this](const std::string& line) {
    if (line.empty()) return;
    Json value = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    std::lock_guard<std::mutex> lock(mutex_);
    if (value.is_object() && value.contains("event")) {
      if (options_.keep_event && !options_.keep_event(value)) return;
      if (options_.keep_event_texts) event_texts_.push_back(line);
      events_.push_back(value);
      unread_events_.push_back(std::move(value));
    } else if (value.is_object() && value.contains("ok")) {
      answers_.push_back(std::move(value));
    } else {
      stray_.push_back(line);
    }
  };
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      take_line(pending.substr(start, end - start));
    }
    pending.erase(0, start);
    changed_.notify_all();
  }
  take_line(pending);
  ::close(fd);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    output_closed_ = true;
  }
  changed_.notify_all();
}

void TestHostProcess::read_errors(int fd) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::lock_guard<std::mutex> lock(mutex_);
    err_.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    errors_closed_ = true;
  }
  changed_.notify_all();
}

TestHostOptions options_for_home(const std::filesystem::path& home,
                                 const std::filesystem::path& runtime_dir) {
  TestHostOptions options;
  options.env = {{"HOME", home.string()},
                 {"XDG_DATA_HOME", (home / ".local" / "share").string()},
                 {"XDG_CONFIG_HOME", (home / ".config").string()},
                 {"XDG_CACHE_HOME", (home / ".cache").string()},
                 {"XDG_RUNTIME_DIR", runtime_dir.string()},
                 {"APPDATA", std::nullopt},
                 {"LOCALAPPDATA", std::nullopt}};
  return options;
}

std::string answer_error(const std::optional<Json>& answer) {
  if (!answer) return "<no answer>";
  if (answer->value("ok", true)) return "<not an error: " + answer->dump() + ">";
  const Json& error = (*answer)["error"];
  return error.is_string() ? error.get<std::string>() : "<not a string: " + error.dump() + ">";
}

Json answer_value(const std::optional<Json>& answer) {
  if (!answer || !answer->value("ok", false)) {
    ADD_FAILURE() << (answer ? answer->dump() : "<no answer>");
    return nullptr;
  }
  return (*answer)["value"];
}

}  // namespace quorvex::testing
