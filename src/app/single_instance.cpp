#include "app/single_instance.h"

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>

#include "plugins/deep_link/instance_channel.h"
#include "support/diag.h"

namespace quorvex::app {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kHandOverPause{100};

// FNV-1a, 64 bits: stable across builds and processes, unlike std::hash.
std::uint64_t path_hash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The folder's absolute form with the links in its existing part resolved,
// so that every spelling of one folder gives one socket.
fs::path absolute_folder(const fs::path& folder) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return fs::absolute(folder, error).lexically_normal();
  return resolved;
}

InstanceClaim ended(int code, const std::string& message) {
  if (!message.empty()) diag::line(diag::kDesktop, message);
  return InstanceClaim{nullptr, code};
}

}  // namespace

fs::path deep_link_socket_for(const fs::path& data_dir, const std::optional<fs::path>& runtime_dir) {
  if (!runtime_dir) return data_dir / "ipc" / "deep-link.sock";
  char digits[17];
  std::snprintf(digits, sizeof(digits), "%016llx",
                static_cast<unsigned long long>(path_hash(absolute_folder(data_dir).string())));
  return *runtime_dir / "quorvex" / ("deep-link-" + std::string(digits) + ".sock");
}

Result<InstancePaths> instance_paths_for(const StartEnvironment& environment) {
  auto data = ports::known_folder(environment.paths.data);
  if (!data) return Err("the application data folder is unknown: " + data.error());
  InstancePaths paths;
  paths.data_dir = *data;
  paths.lock_file = *data / kInstanceLockFileName;
  paths.deep_link_socket = deep_link_socket_for(*data, environment.runtime_dir);
  return paths;
}

InstanceClaim claim_instance(const InstancePaths& paths, const std::vector<std::string>& links,
                             std::chrono::milliseconds hand_over_wait) {
  const std::string folder = paths.data_dir.string();
  auto lock = InstanceLock::try_acquire(paths.lock_file);
  if (!lock) {
    return ended(kNotTheInstanceExitCode,
                 "Quorvex cannot tell whether another instance uses the data folder " + folder +
                     " (" + lock.error() + "); this start ends.");
  }
  if (*lock) return InstanceClaim{std::move(lock).value(), 0};
  if (links.empty()) {
    return ended(kNotTheInstanceExitCode,
                 "Quorvex is already running with the data folder " + folder + "; this start ends.");
  }

  const auto deadline = std::chrono::steady_clock::now() + hand_over_wait;
  while (true) {
    if (plugins::deep_link::send_deep_links(paths.deep_link_socket, links)) return InstanceClaim{nullptr, 0};
    // The instance may have ended meanwhile; then this start takes its place.
    if (auto again = InstanceLock::try_acquire(paths.lock_file); again && *again) {
      return InstanceClaim{std::move(again).value(), 0};
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kHandOverPause);
  }
  // The links are not echoed: an address may carry a sign-in code.
  return ended(kNotTheInstanceExitCode, "Quorvex is already running with the data folder " + folder +
                                            " but did not take this start's links; this start ends.");
}

}  // namespace quorvex::app
