// Memory of the test host (build/quorvex-test-host) across repeated loads of
// one long thread, as the window loads it: the host creates a thread in a
// folder, the bench fills the folder's brain store with the thread's turns
// (bench/brain_bench_store.h), then sends the load command `loads` times, one
// after the other. After each answer it reads the host's resident size and
// its peak (VmRSS and VmHWM of /proc/<pid>/status, 0.2 s after the answer) and prints them at start,
// after the first load and after the last (goals: the peak a small multiple of
// the answer; resident after the last load <= 1.5 x after the first).
//
//   brain_load_memory_bench [command=vantor_desktop_brain_load_thread] [turns=5000] [loads=40] [host]
// `command` may also be vantor_desktop_brain_load_feed; `host` defaults to
// quorvex-test-host in the folder above this program's.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "brain_bench_store.h"
#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quorvex::bench::fail;

// The host as a child with piped standard input and output; standard error is inherited.
class Host {
 public:
  explicit Host(const fs::path& program) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) fail("pipe failed");
    pid_ = fork();
    if (pid_ < 0) fail("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_host_ = fdopen(in[1], "w");
    from_host_ = fdopen(out[0], "r");
  }

  ~Host() {
    if (to_host_ != nullptr) std::fclose(to_host_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    if (from_host_ != nullptr) std::fclose(from_host_);
  }

  pid_t pid() const { return pid_; }

  // Sends a call and returns its answer line (event lines are skipped).
  std::string call(const std::string& command, const quorvex::Json& args) {
    const quorvex::Json line = {{"id", ++next_id_}, {"command", command}, {"args", args}};
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), to_host_);
    std::fflush(to_host_);
    for (;;) {
      std::string answer = read_line();
      if (answer.rfind("{\"event\"", 0) != 0) return answer;
    }
  }

 private:
  std::string read_line() {
    char* data = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = getline(&data, &capacity, from_host_);
    if (length < 0) {
      std::free(data);
      fail("the host's output ended");
    }
    std::string line(data, static_cast<std::size_t>(length));
    std::free(data);
    return line;
  }

  pid_t pid_ = -1;
  FILE* to_host_ = nullptr;
  FILE* from_host_ = nullptr;
  long next_id_ = 0;
};

bool succeeded(const std::string& answer) {
  const auto ok = answer.find("\"ok\":true");
  return ok != std::string::npos && ok < 64;
}

// VmRSS and VmHWM of the process, in MiB.
struct Sizes {
  double resident = 0;
  double peak = 0;
};

// Read a moment after the answer, once the host has let go of what the load took.
Sizes sizes_of(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  Sizes sizes;
  std::string key;
  while (status >> key) {
    double kib = 0;
    if (key == "VmRSS:" && status >> kib) sizes.resident = kib / 1024;
    if (key == "VmHWM:" && status >> kib) sizes.peak = kib / 1024;
  }
  return sizes;
}

void print(const char* when, Sizes sizes) {
  std::printf("%-22s resident %8.1f MiB   peak %8.1f MiB\n", when, sizes.resident, sizes.peak);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "vantor_desktop_brain_load_thread";
  const int turns = argc > 2 ? std::atoi(argv[2]) : 5000;
  const int loads = argc > 3 ? std::atoi(argv[3]) : 40;
  const fs::path host_program =
      argc > 4 ? fs::path(argv[4]) : fs::read_symlink("/proc/self/exe").parent_path().parent_path() /
                                         "quorvex-test-host";

  // The host and this program see the same private folders, so both find the folder's store.
  quorvex::testing::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const fs::path dir = home.path() / name;
    fs::create_directories(dir);
    setenv(name, dir.c_str(), 1);
  }
  unsetenv("APPDATA");
  unsetenv("LOCALAPPDATA");
  // The host's peer server takes a port the system picks, never the standard range.
  setenv("QUORVEX_PEER_PORTS", "0", 1);
  const fs::path folder = home.path() / "work" / "alpha";
  fs::create_directories(folder);

  Host host(host_program);
  const std::string created = host.call("vantor_desktop_brain_create_thread",
                                        {{"args", {{"folder", folder.string()}, {"title", "Bench"}}}});
  if (!succeeded(created)) fail("create thread: " + created);
  const std::string thread_id = quorvex::Json::parse(created)["value"]["id"].get<std::string>();

  // The host's cache folder, as it finds it from XDG_CACHE_HOME.
  quorvex::ports::AppPaths app_paths;
  app_paths.cache = home.path() / "XDG_CACHE_HOME" / "Quorvex";
  auto store = quorvex::paths::workspace_history_db_path_for_root(app_paths, folder);
  if (!store) fail(store.error());
  const auto fill_start = Clock::now();
  quorvex::bench::fill_bench_store(*store, thread_id, turns, 0);
  std::printf("stored %d turns in %.2f s; %s, %d loads\n", turns,
              std::chrono::duration<double>(Clock::now() - fill_start).count(), command.c_str(), loads);

  print("at start", sizes_of(host.pid()));
  std::vector<double> took;
  std::size_t answer_bytes = 0;
  Sizes first;
  for (int load = 1; load <= loads; ++load) {
    const auto start = Clock::now();
    const std::string answer = host.call(command, {{"threadId", thread_id}});
    took.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (!succeeded(answer)) fail("load: " + answer.substr(0, 300));
    answer_bytes = answer.size();
    if (load == 1) {
      first = sizes_of(host.pid());
      print("after 1 load", first);
    }
  }
  const Sizes last = sizes_of(host.pid());
  const std::string label = "after " + std::to_string(loads) + " loads";
  print(label.c_str(), last);

  std::sort(took.begin(), took.end());
  const double answer_mib = static_cast<double>(answer_bytes) / (1024 * 1024);
  std::printf("answer line %.1f MiB; load time best %.0f ms, median %.0f ms\n", answer_mib, took.front() * 1000,
              took[took.size() / 2] * 1000);
  std::printf("peak after 1 load / answer: %.1f; resident after %d / after 1: %.2f (goal <= 1.5)\n",
              first.peak / answer_mib, loads, last.resident / first.resident);
  return 0;
}
