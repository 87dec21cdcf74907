#include "platform/process_jail.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <system_error>
#include <thread>

#include "platform/child_process.h"

namespace quorvex::platform {

namespace {

namespace fs = std::filesystem;

// The Landlock structures and rights, as the kernel's interface defines them (the system's headers
// may be older than the kernel).
struct LandlockRulesetAttr {
  std::uint64_t handled_access_fs;
  std::uint64_t handled_access_net;
  std::uint64_t scoped;
};
struct __attribute__((packed)) LandlockPathBeneathAttr {
  std::uint64_t allowed_access;
  std::int32_t parent_fd;
};
constexpr std::uint32_t kLandlockCreateRulesetVersion = 1U << 0;
constexpr int kLandlockRulePathBeneath = 1;
constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kRemoveDir = 1ULL << 4;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeChar = 1ULL << 6;
constexpr std::uint64_t kMakeDir = 1ULL << 7;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kMakeSock = 1ULL << 9;
constexpr std::uint64_t kMakeFifo = 1ULL << 10;
constexpr std::uint64_t kMakeBlock = 1ULL << 11;
constexpr std::uint64_t kMakeSym = 1ULL << 12;
constexpr std::uint64_t kRefer = 1ULL << 13;     // ABI 2
constexpr std::uint64_t kTruncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;  // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;              // ABI 6

// Every right that changes the file system, as far as the ABI knows them.
std::uint64_t write_rights(int abi) {
  std::uint64_t rights = kWriteFile | kRemoveDir | kRemoveFile | kMakeChar | kMakeDir | kMakeReg | kMakeSock |
                         kMakeFifo | kMakeBlock | kMakeSym;
  if (abi >= 2) rights |= kRefer;
  if (abi >= 3) rights |= kTruncate;
  return rights;
}

// What the command is scoped to: no abstract socket made outside it, no signal to a process outside
// it.
std::uint64_t scopes(int abi) { return abi >= 6 ? kScopeAbstractUnixSocket | kScopeSignal : 0; }

// The rights that apply to a file rather than a folder.
std::uint64_t file_rights(int abi) { return kWriteFile | (abi >= 3 ? kTruncate : 0); }

// The options every bubblewrap run starts with: its own PID namespace (and /proc), and an end when its
// parent ends.
const std::vector<std::string> kBwrapBase = {"--die-with-parent", "--unshare-pid"};

std::size_t depth_of(const fs::path& path) {
  return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
}

// `inner` lies strictly beneath `outer` (both absolute and in normal form).
bool strictly_beneath(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return i != inner.end();
}

std::optional<fs::path> real_path(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

int rank_of(JailMount::Kind kind) { return static_cast<int>(kind); }

}  // namespace

int landlock_abi_version() {
  const long abi = ::syscall(__NR_landlock_create_ruleset, nullptr, 0, kLandlockCreateRulesetVersion);
  return abi < 0 ? 0 : static_cast<int>(abi);
}

std::vector<JailMount> plan_jail_mounts(const FileConfinement& files) {
  std::vector<JailMount> mounts;
  std::set<fs::path> hidden_folders;
  for (const fs::path& path : files.hidden) {
    auto real = real_path(path);
    if (!real) continue;
    std::error_code error;
    const bool folder = fs::is_directory(*real, error);
    mounts.push_back({folder ? JailMount::Kind::hidden_folder : JailMount::Kind::hidden_file, *real, {}});
    if (folder) hidden_folders.insert(*real);
  }
  std::set<fs::path> writable_folders;
  for (const fs::path& path : files.writable) {
    if (auto real = real_path(path)) {
      mounts.push_back({JailMount::Kind::writable, *real, {}});
      writable_folders.insert(*real);
    }
  }
  for (const Substitute& substitute : files.substitutes) {
    auto real = real_path(substitute.path);
    auto source = real_path(substitute.source);
    if (real && source && !writable_folders.contains(*real)) {
      mounts.push_back({JailMount::Kind::substitute, *real, *source});
    }
  }
  for (const fs::path& path : files.read_only) {
    if (auto real = real_path(path)) mounts.push_back({JailMount::Kind::read_only, *real, {}});
  }
  // What lies beneath a hidden folder stays hidden with it: its cover is empty and cannot hold mounts.
  std::erase_if(mounts, [&](const JailMount& mount) {
    return std::any_of(hidden_folders.begin(), hidden_folders.end(),
                       [&](const fs::path& hidden) { return strictly_beneath(mount.path, hidden); });
  });
  auto covers = [](JailMount::Kind kind) {
    return kind != JailMount::Kind::writable && kind != JailMount::Kind::substitute;
  };
  // The nearest mount above `path` that shows a folder of its own (writable, a substitute, read-only).
  auto holder_of = [&](const fs::path& path) -> const JailMount* {
    const JailMount* holder = nullptr;
    for (const JailMount& folder : mounts) {
      const bool encloses = !covers(folder.kind) || folder.kind == JailMount::Kind::read_only;
      if (encloses && strictly_beneath(path, folder.path) &&
          (holder == nullptr || depth_of(folder.path) > depth_of(holder->path))) {
        holder = &folder;
      }
    }
    return holder;
  };
  // Beneath a substitute the system's path is out of sight: nothing hidden there needs covering. A
  // read-only path there (a folder bound read-only in the system's temporary folder) is shown, read-only,
  // inside the substitute.
  std::set<fs::path> unseen;
  for (const JailMount& mount : mounts) {
    const bool hides = covers(mount.kind) && mount.kind != JailMount::Kind::read_only;
    const JailMount* holder = hides ? holder_of(mount.path) : nullptr;
    if (holder != nullptr && holder->kind == JailMount::Kind::substitute) unseen.insert(mount.path);
  }
  std::erase_if(mounts, [&](const JailMount& mount) { return covers(mount.kind) && unseen.contains(mount.path); });
  // The folders between a writable folder and a covered path in it are pinned, so none of them can be
  // renamed away with the path inside. Inside a read-only folder nothing can be renamed anyway.
  std::set<fs::path> taken;
  for (const JailMount& mount : mounts) taken.insert(mount.path);
  std::vector<JailMount> pins;
  for (const JailMount& mount : mounts) {
    if (!covers(mount.kind)) continue;
    const JailMount* holder = holder_of(mount.path);
    if (holder == nullptr || holder->kind != JailMount::Kind::writable) continue;
    for (fs::path above = mount.path.parent_path(); strictly_beneath(above, holder->path);
         above = above.parent_path()) {
      if (taken.insert(above).second) pins.push_back({JailMount::Kind::pinned, above, {}});
    }
  }
  mounts.insert(mounts.end(), pins.begin(), pins.end());
  std::stable_sort(mounts.begin(), mounts.end(), [](const JailMount& a, const JailMount& b) {
    const std::size_t da = depth_of(a.path);
    const std::size_t db = depth_of(b.path);
    if (da != db) return da < db;
    return rank_of(a.kind) < rank_of(b.kind);
  });
  mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
  return mounts;
}

std::vector<std::string> bwrap_arguments(const std::vector<JailMount>& mounts, const fs::path& folder,
                                         const std::vector<int>& empty_fds, const std::vector<std::string>& command) {
  std::size_t next_empty = 0;
  std::vector<std::string> args = kBwrapBase;
  // No capabilities (they would let a command run as root mount the system writable again).
  for (const char* each : {"--cap-drop", "ALL", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc"}) {
    args.emplace_back(each);
  }
  // The kernel's lists of the keys the user may view and of their owners: covered by the null device,
  // which cannot be opened where /proc lies (no devices there), so that no command learns the
  // descriptions, serials and permissions of the user's keys.
  for (const char* list : {"/proc/keys", "/proc/key-users"}) {
    std::error_code error;
    if (fs::exists(list, error)) args.insert(args.end(), {"--ro-bind", "/dev/null", list});
  }
  for (const JailMount& mount : mounts) {
    const std::string path = mount.path.string();
    switch (mount.kind) {
      case JailMount::Kind::writable:
      case JailMount::Kind::pinned:
        args.insert(args.end(), {"--bind", path, path});
        break;
      case JailMount::Kind::substitute:
        args.insert(args.end(), {"--bind", mount.source.string(), path});
        break;
      case JailMount::Kind::read_only:
        args.insert(args.end(), {"--ro-bind", path, path});
        break;
      case JailMount::Kind::hidden_file:
        args.insert(args.end(),
                    {"--perms", "0000", "--ro-bind-data", std::to_string(empty_fds.at(next_empty++)), path});
        break;
      case JailMount::Kind::hidden_folder:
        args.insert(args.end(), {"--perms", "0000", "--tmpfs", path, "--remount-ro", path});
        break;
    }
  }
  if (!folder.empty()) args.insert(args.end(), {"--chdir", folder.string()});
  args.emplace_back("--");
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

std::vector<std::string> bwrap_contained_arguments(const fs::path& folder, const std::vector<std::string>& command) {
  std::vector<std::string> args = kBwrapBase;
  for (const char* each : {"--bind", "/", "/", "--dev-bind", "/dev", "/dev", "--proc", "/proc"}) {
    args.emplace_back(each);
  }
  if (!folder.empty()) args.insert(args.end(), {"--chdir", folder.string()});
  args.emplace_back("--");
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

int make_landlock_ruleset(const FileConfinement& files, int abi) {
  if (abi < 1) return -1;
  LandlockRulesetAttr attributes{write_rights(abi), 0, scopes(abi)};
  const long ruleset = ::syscall(__NR_landlock_create_ruleset, &attributes, sizeof attributes, 0U);
  if (ruleset < 0) return -1;
  const int ruleset_fd = static_cast<int>(ruleset);
  ::fcntl(ruleset_fd, F_SETFD, FD_CLOEXEC);
  auto allow = [&](const fs::path& path, std::uint64_t rights) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return;
    std::error_code error;
    if (!fs::is_directory(path, error)) rights &= file_rights(abi);
    LandlockPathBeneathAttr rule{rights, fd};
    ::syscall(__NR_landlock_add_rule, ruleset_fd, kLandlockRulePathBeneath, &rule, 0U);
    ::close(fd);
  };
  for (const fs::path& folder : files.writable) allow(folder, write_rights(abi));
  for (const Substitute& substitute : files.substitutes) allow(substitute.path, write_rights(abi));
  // The terminal, /dev/null and the other devices are written to as ever.
  allow("/dev", file_rights(abi));
  return ruleset_fd;
}

int make_landlock_scope_ruleset(int abi) {
  if (scopes(abi) == 0) return -1;
  LandlockRulesetAttr attributes{0, 0, scopes(abi)};
  const long ruleset = ::syscall(__NR_landlock_create_ruleset, &attributes, sizeof attributes, 0U);
  if (ruleset < 0) return -1;
  ::fcntl(static_cast<int>(ruleset), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(ruleset);
}

JailSupport probe_jail_support(const fs::path& bwrap_program) {
  constexpr int kProbeWaitMs = 5000;
  JailSupport support;
  support.landlock_abi = landlock_abi_version();
  if (!bwrap_program.empty()) {
    // Jailed as every command is (scoped, with a keyring of its own), only with nothing to bind.
    const JailSupport candidate{JailMechanism::mount_namespace, bwrap_program, support.landlock_abi};
    ChildSpawnRequest request;
    request.argv = {"/bin/true"};
    request.files = FileConfinement{};
    request.jail = candidate;
    auto spawned = ChildProcess::spawn(request);
    if (spawned.ok()) {
      ChildProcess& child = *spawned->first;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeWaitMs);
      if (child.exit_fd() >= 0) {
        pollfd exited{child.exit_fd(), POLLIN, 0};
        ::poll(&exited, 1, kProbeWaitMs);
      }
      // The namespace's last process ends a moment after bubblewrap does.
      auto code = child.try_wait();
      while (code.ok() && !code.value() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        code = child.try_wait();
      }
      if (code.ok() && code.value() == std::optional<int>(0)) return candidate;
    }
  }
  if (support.landlock_abi >= 1) support.mechanism = JailMechanism::landlock;
  return support;
}

JailSupport JailProbe::support() {
  std::optional<std::filesystem::path> found;
  if (locate_) found = locate_();
  std::lock_guard lock(mutex_);
  if (found && *found != bwrap_program_) {
    bwrap_program_ = std::move(*found);
    support_.reset();
  }
  if (!support_) support_ = probe_jail_support(bwrap_program_);
  return *support_;
}

bool JailProbe::take_unconfined_notice() {
  const bool unconfined = support().mechanism == JailMechanism::none;
  std::lock_guard lock(mutex_);
  if (!unconfined || notice_taken_) return false;
  notice_taken_ = true;
  return true;
}

}  // namespace quorvex::platform
