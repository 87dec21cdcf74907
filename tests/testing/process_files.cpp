#include "testing/process_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <system_error>

namespace quorvex::testing {

namespace fs = std::filesystem;

std::string read_process_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) text.clear();
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

std::optional<ProcessStat> read_process_stat(const fs::path& process) {
  const std::string text = read_process_file(process / "stat");
  // The name may hold blanks and parentheses: it runs from the first "(" to the last ")".
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcessStat stat;
  stat.name = text.substr(open + 1, close - open - 1);
  long tty_session = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld %ld", &stat.state, &stat.parent, &stat.group,
                  &tty_session) != 4) {
    return std::nullopt;
  }
  stat.session = tty_session;
  return stat;
}

std::optional<ProcessStat> read_process_stat(pid_t pid) { return read_process_stat("/proc/" + std::to_string(pid)); }

std::optional<pid_t> child_process_named(pid_t parent, std::string_view name) {
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string id = entry->path().filename().string();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = read_process_stat(entry->path());
    if (stat && stat->parent == parent && stat->name == name && stat->state != 'Z') {
      return static_cast<pid_t>(std::stoi(id));
    }
  }
  return std::nullopt;
}

std::vector<std::string> process_environment(pid_t pid) {
  std::vector<std::string> entries;
  const std::string text = read_process_file("/proc/" + std::to_string(pid) + "/environ");
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    entries.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return entries;
}

std::optional<std::string> environment_value(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::vector<int> process_group_members(long group) {
  std::vector<int> members;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = read_process_stat(entry->path());
    if (stat && stat->group == group && stat->state != 'Z') members.push_back(std::stoi(name));
  }
  return members;
}

namespace {

// The inodes of the sockets listening on `port` in one of /proc/<pid>/net/tcp and tcp6.
void add_listening_inodes(const std::string& table, unsigned short port, std::set<std::string>& inodes) {
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
      continue;
    }
    const std::size_t colon = local.rfind(':');
    if (colon == std::string::npos || state != "0A") continue;
    if (std::stoul(local.substr(colon + 1), nullptr, 16) == port) inodes.insert(inode);
  }
}

}  // namespace

PortListeners port_listeners(pid_t pid, unsigned short port) {
  const fs::path process = "/proc/" + std::to_string(pid);
  std::set<std::string> inodes;
  add_listening_inodes(read_process_file(process / "net/tcp"), port, inodes);
  add_listening_inodes(read_process_file(process / "net/tcp6"), port, inodes);
  if (inodes.empty()) return PortListeners::kNone;
  std::error_code error;
  for (fs::directory_iterator entry(process / "fd", error), end; !error && entry != end; entry.increment(error)) {
    std::error_code link_error;
    const std::string target = fs::read_symlink(entry->path(), link_error).string();
    if (!link_error && target.starts_with("socket:[") && target.size() > 9) inodes.erase(target.substr(8, target.size() - 9));
  }
  return inodes.empty() ? PortListeners::kOnlyTheProcess : PortListeners::kOthers;
}

std::optional<std::string> started_tunables(const std::vector<std::string>& environment) {
  const std::string prefix = "GLIBC_TUNABLES=";
  for (std::size_t i = 0; i < environment.size(); ++i) {
    if (!environment[i].starts_with(prefix)) continue;
    std::string tunables = environment[i].substr(prefix.size());
    while (i + 1 < environment.size() && environment[i + 1].starts_with("glibc.")) tunables += ":" + environment[++i];
    return tunables;
  }
  return std::nullopt;
}

}  // namespace quorvex::testing
