#pragma once
// The CPU time a process has used so far (all its threads), in seconds: the sum of each thread's run time as the
// scheduler keeps it (/proc/<pid>/task/<tid>/schedstat, nanoseconds). The clock-tick count of /proc/<pid>/stat
// charges whole 10 ms ticks to whichever thread a tick finds running, which is about a tenth either way over a
// span of a few turns. A thread that has ended (the blocking pool's threads end after an idle while) counts with
// the run time it had when last read: it was idle from then on, since the readings come a turn apart and the
// idle while is longer.

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <sstream>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace quorvex::bench {

// The CPU time of the process's children that it has waited for (their own children waited for included),
// in seconds: the clock ticks /proc/<pid>/stat counts for them (fields 16 and 17).
inline double waited_children_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  // After the name: state (3), then fields 4 to 17; the children's user and system times are 16 and 17.
  for (int index = 3; index <= 17 && fields >> field; ++index) {
    if (index == 16 || index == 17) ticks += std::atof(field.c_str());
  }
  return ticks / double(::sysconf(_SC_CLK_TCK));
}

class ProcessCpuClock {
 public:
  explicit ProcessCpuClock(pid_t pid) : pid_(pid) {}

  double seconds() {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
      std::ifstream schedstat(task.path() / "schedstat");
      double run = 0;
      if (schedstat >> run) last_run_[task.path().filename().string()] = run;
    }
    double nanoseconds = 0;
    for (const auto& [thread, run] : last_run_) nanoseconds += run;
    return nanoseconds / 1e9;
  }

 private:
  pid_t pid_;
  std::map<std::string, double> last_run_;  // each thread seen so far: its run time when last read
};

}  // namespace quorvex::bench
