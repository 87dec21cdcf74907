#include "testing/ended_process.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace quorvex::testing {

namespace {

namespace fs = std::filesystem;

struct Record {
  long pid = 0;
  std::string pid_namespace;  // "pid:[…]"; empty: counted in ours
};

std::optional<Record> read_record(const fs::path& pid_file) {
  std::ifstream in(pid_file);
  Record record;
  in >> record.pid >> record.pid_namespace;
  if (record.pid <= 0) return std::nullopt;
  return record;
}

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The id of the process as its own PID namespace counts it: the last field of "NSpid:".
long innermost_pid(const fs::path& process) {
  std::ifstream status(process / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("NSpid:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    long pid = 0;
    long last = 0;
    while (fields >> pid) last = pid;
    return last;
  }
  return 0;
}

// The /proc entry of the recorded process; empty when there is none.
fs::path find_process(const Record& record) {
  std::error_code error;
  const std::string ours = fs::read_symlink("/proc/self/ns/pid", error).string();
  if (record.pid_namespace.empty() || record.pid_namespace == ours) {
    const fs::path process = "/proc/" + std::to_string(record.pid);
    return fs::exists(process, error) ? process : fs::path();
  }
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name[0] < '0' || name[0] > '9') continue;
    std::error_code link_error;
    if (fs::read_symlink(entry->path() / "ns" / "pid", link_error).string() != record.pid_namespace) continue;
    if (innermost_pid(entry->path()) == record.pid) return entry->path();
  }
  return {};
}

bool runs(const fs::path& process) {
  if (process.empty()) return false;
  const std::string line = first_line(process / "stat");
  return !line.empty() && line.find(") Z ") == std::string::npos;
}

}  // namespace

std::optional<bool> recorded_process_running(const fs::path& pid_file) {
  const auto record = read_record(pid_file);
  if (!record) return std::nullopt;
  return runs(find_process(*record));
}

bool wait_recorded_process_running(const fs::path& pid_file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (recorded_process_running(pid_file) == std::optional<bool>(true)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

::testing::AssertionResult recorded_process_ended(const fs::path& pid_file) {
  const auto record = read_record(pid_file);
  if (!record) return ::testing::AssertionFailure() << "no process id in " << pid_file << ": it never started";
  const fs::path process = find_process(*record);
  if (!runs(process)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "process " << record->pid << " " << record->pid_namespace
                                       << " still runs: " << first_line(process / "stat");
}

}  // namespace quorvex::testing
