#include "browser/launch/profile_chores.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "support/files.h"
#include "support/json.h"
#include "support/private_files.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Whether the process was started on this profile: one of its arguments names it as the data folder.
bool runs_on_profile(pid_t pid, const fs::path& profile) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string wanted = "--user-data-dir=" + profile.string();
  std::size_t from = 0;
  while (from < cmdline.size()) {
    const std::size_t end = cmdline.find('\0', from);
    const std::string argument = cmdline.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (argument == wanted) return true;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return false;
}

bool wait_gone(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (process_alive(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace

void end_profile_leftover(const fs::path& profile) {
  std::error_code error;
  // The lock is a link whose target is "<host name>-<process id>".
  const std::string target = fs::read_symlink(profile / "SingletonLock", error).string();
  if (error) return;
  const std::size_t dash = target.rfind('-');
  if (dash == std::string::npos) return;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || target.substr(0, dash) != host) return;
  long pid = 0;
  const char* digits = target.data() + dash + 1;
  const auto [end, parsed] = std::from_chars(digits, target.data() + target.size(), pid);
  if (parsed != std::errc{} || end != target.data() + target.size() || pid <= 1 || pid == ::getpid()) return;
  const auto process = static_cast<pid_t>(pid);
  if (!process_alive(process) || !runs_on_profile(process, profile)) return;
  ::kill(process, SIGTERM);
  if (wait_gone(process, 3s)) return;
  ::kill(process, SIGKILL);
  (void)wait_gone(process, 2s);
}

void clear_profile_singleton_locks(const fs::path& profile) {
  for (const char* name : {"SingletonLock", "SingletonCookie", "SingletonSocket"}) {
    std::error_code ignored;
    fs::remove(profile / name, ignored);
  }
}

Status write_download_preferences(const fs::path& profile) {
  const fs::path folder = profile / "Default";
  if (Status made = ensure_private_folder(folder); !made.ok()) return made;
  const fs::path file = folder / "Preferences";
  Json preferences = Json::object();
  if (auto text = read_text_file(file); text.ok()) {
    if (auto read = parse_json(*text); read.ok() && read->is_object()) preferences = std::move(*read);
  }
  const std::string downloads = (profile / kRefusedDownloadsFolder).string();
  for (const char* group : {"download", "savefile"}) {
    if (!preferences[group].is_object()) preferences[group] = Json::object();
    preferences[group]["default_directory"] = downloads;
  }
  preferences["download"]["prompt_for_download"] = false;
  preferences["download"]["directory_upgrade"] = true;
  auto text = to_json_text(preferences);
  if (!text) return Err(text);
  return write_private_file(file, *text);
}

}  // namespace quorvex::browser
