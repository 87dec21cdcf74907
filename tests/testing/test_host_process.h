#pragma once
// Drives build/quorvex-test-host for integration tests: JSON lines in, JSON
// lines out (answers and events), every wait bounded.
//
//   TestHostProcess host;
//   auto answer = host.call("vantor_desktop_platform");
//   ASSERT_TRUE(answer);  EXPECT_EQ((*answer)["value"], "linux");
//   auto exit = host.close_and_wait();  EXPECT_EQ(exit.exit_code, 0);
//
// Unless the options name HOME, the host runs with a fresh temporary HOME
// (XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR inside
// it; APPDATA and LOCALAPPDATA unset), removed when the object goes away. Its
// peer server listens on a port the system picks (QUORVEX_PEER_PORTS "0")
// unless the options name that variable.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ports/data_dirs.h"
#include "support/json.h"

namespace quorvex::testing {

struct TestHostOptions {
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  std::chrono::milliseconds wait{20'000};                 // bound of every wait
  std::vector<std::string> args;                          // the host's arguments (deep links, say)
  // Event lines for which this gives false are dropped as they arrive, so a run of many turns keeps
  // only the events it waits for; none keeps every event line.
  std::function<bool(const Json&)> keep_event;
  // Each kept event line's text is kept as well, as the host wrote it (event_texts()).
  bool keep_event_texts = false;
  // The host program to run; empty: this build's (a bench names another checkout's to compare).
  std::filesystem::path program;
};

// Options for a host on `home` with its XDG folders inside it and its
// runtime folder at `runtime_dir`, as the temporary HOME lays them out (APPDATA
// and LOCALAPPDATA unset). Several hosts started with them share one data
// folder.
TestHostOptions options_for_home(const std::filesystem::path& home, const std::filesystem::path& runtime_dir);

struct TestHostExit {
  int exit_code = -1;  // -1 when killed (signal or time-out)
  int signal_number = 0;  // the signal that ended it, when one did
  bool timed_out = false;
  std::string err;     // everything the host wrote to standard error
};

class TestHostProcess {
 public:
  explicit TestHostProcess(TestHostOptions options = {});
  ~TestHostProcess();  // kills a host that is still running
  TestHostProcess(const TestHostProcess&) = delete;
  TestHostProcess& operator=(const TestHostProcess&) = delete;

  // The temporary HOME (empty when the options named HOME).
  const std::filesystem::path& home() const { return home_; }
  // The host's process id, for reading its /proc entries while it runs.
  pid_t pid() const { return pid_; }
  // The application's folders the host finds in its environment (ports/data_dirs.h), so a test
  // reads and writes the very stores the host uses.
  ports::AppPaths app_paths() const { return ports::app_paths_from(child_env_); }

  // Writes one line (a line feed is added).
  void send_line(const std::string& line);
  // Sends a call with a fresh numeric id; returns the id.
  Json send_call(const std::string& command, const Json& args = Json::object(), const std::string& window = "main");
  // Sends a call and waits for its answer line ({"id","ok","value"|"error"}).
  std::optional<Json> call(const std::string& command, const Json& args = Json::object(),
                           const std::string& window = "main");
  // Queues the next dialog's answer (nullopt: cancelled).
  void queue_dialog_answer(const std::optional<std::filesystem::path>& answer);

  // The next answer line carrying `id` (taken out of the received lines);
  // nullopt when none arrives within the wait or the host's output ends.
  std::optional<Json> next_answer(const Json& id);
  // The next not yet taken event line named `name`.
  std::optional<Json> next_event(const std::string& name);
  // The event line at this position of all received (taken or not), waited for when it has not
  // come yet; nullopt when none comes within the wait.
  std::optional<Json> event_at(std::size_t index);
  // Every event line received so far, in order (taken or not).
  std::vector<Json> events() const;
  // Their texts as the host wrote them, when the options keep them (else none).
  std::vector<std::string> event_texts() const;
  // Output lines that were not JSON (should stay empty).
  std::vector<std::string> stray_lines() const;
  std::string stderr_text() const;

  // Closes standard input and waits for the host to end (killed after the wait).
  TestHostExit close_and_wait();
  // Ends the host at once with SIGKILL, as a crash would, and reaps it.
  TestHostExit kill_and_wait();
  // Sends the host `signal_number` (to the host alone, not its process group) and waits for it to
  // end with its standard input still open (killed after the wait).
  TestHostExit signal_and_wait(int signal_number);
  // Options that start another host on this one's HOME and folders.
  TestHostOptions options_sharing_folders() const;

 private:
  void read_output(int fd);
  void read_errors(int fd);
  template <class Pick>
  std::optional<Json> wait_for(Pick pick);
  TestHostExit wait_for_end();

  TestHostOptions options_;
  ports::EnvironmentVariables child_env_;  // the host's environment
  std::filesystem::path temp_root_;
  std::filesystem::path home_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::thread out_thread_;
  std::thread err_thread_;
  std::optional<TestHostExit> exit_;
  long next_id_ = 1;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool output_closed_ = false;
  bool errors_closed_ = false;
  std::deque<Json> answers_;
  std::deque<Json> unread_events_;
  std::vector<Json> events_;
  std::vector<std::string> event_texts_;
  std::vector<std::string> stray_;
  std::string err_;
};

// The error text of a host answer, or a marker text saying why there is none.
std::string answer_error(const std::optional<Json>& answer);
// The value of a successful host answer; a test failure and null otherwise.
Json answer_value(const std::optional<Json>& answer);

}  // namespace quorvex::testing
