#include "testing/ended_process.h"

#include <fstream>
#include <string>

namespace quorvex::testing {

::testing::AssertionResult recorded_process_ended(const std::filesystem::path& pid_file) {
  std::ifstream in(pid_file);
  long pid = 0;
  in >> pid;
  if (pid <= 0) return ::testing::AssertionFailure() << "no process id in " << pid_file << ": it never started";
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  if (line.empty() || line.find(") Z ") != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "process " << pid << " still runs: " << line;
}

}  // namespace quorvex::testing
