#include "testing/process_sockets.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "testing/process_files.h"

namespace quorvex::testing {

namespace fs = std::filesystem;

std::vector<std::string> processes_whose_command_line_holds(std::string_view text, std::string_view also) {
  std::vector<std::string> pids;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = read_process_file(entry->path() / "cmdline");
    if (cmdline.find(text) != std::string::npos && cmdline.find(also) != std::string::npos) pids.push_back(name);
  }
  return pids;
}

std::vector<std::string> listening_tcp_sockets_of(const std::vector<std::string>& pids) {
  std::vector<std::string> sockets;
  for (const std::string& pid : pids) {
    std::set<std::string> inodes;
    std::error_code error;
    for (fs::directory_iterator fd("/proc/" + pid + "/fd", error), end; !error && fd != end; fd.increment(error)) {
      std::error_code unread;
      const std::string target = fs::read_symlink(fd->path(), unread).string();
      if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
      std::ifstream in("/proc/" + pid + table);
      std::string line;
      std::getline(in, line);
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state == "0A" && inodes.count(inode) != 0) sockets.push_back(pid + " " + local);
      }
    }
  }
  return sockets;
}

}  // namespace quorvex::testing
