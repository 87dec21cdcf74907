#pragma once
// Confining what a child process may touch, by the kernel: applied in the child before its program
// runs and inherited by everything it starts.
//
// Two mechanisms, the stronger first:
//  - a mount namespace made by bubblewrap (`bwrap`): the whole system is seen read-only, each
//    writable folder is bound read-write over it, each substitute (a folder or file of the
//    command's own) is bound read-write in place of the system's path, each read-only path is
//    bound read-only again, and each hidden path is covered by an empty entry nobody may read
//    (mode 0000, on a read-only mount, so it cannot be opened, changed, renamed, removed or
//    hard-linked). The folders above a hidden or read-only path inside a writable folder are mount
//    points too, so they cannot be renamed to carry the path out from under its cover. The command
//    runs in a PID namespace of its own with a fresh /proc and a minimal /dev, and without
//    capabilities;
//  - Landlock, where user namespaces are not available: writes (creating, changing, removing,
//    renaming and linking files) only beneath the writable folders and the substitutes' paths
//    (which are the system's own then). Hidden and read-only paths are not enforced then: Landlock
//    can only widen access below a folder, never narrow it again.
// Either way the command cannot reach a socket of the abstract namespace nor signal a process that
// is not its own (Landlock's scoping, where the kernel offers it: ABI 6), it has a session keyring
// of its own, so the keys of the session it was started from are not its to read, and the system
// call filter of syscall_filter.h holds it (no keyring of the user, no setuid or setgid file):
// loaded by bubblewrap, or applied by the child itself under Landlock.
// Where the kernel offers neither, nothing is enforced here.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::platform {

enum class JailMechanism { none, landlock, mount_namespace };

// What the host offers, found once by probe_jail_support().
struct JailSupport {
  JailMechanism mechanism = JailMechanism::none;
  std::filesystem::path bwrap_program;  // mount_namespace: the bubblewrap program
  int landlock_abi = 0;                 // the Landlock ABI version the kernel offers (0: none)
  bool operator==(const JailSupport&) const = default;
};

// A folder or file of the command's own that it sees, and writes to, in place of a path of the
// system; what the system holds at that path stays out of its sight.
struct Substitute {
  std::filesystem::path path;    // where the command sees it
  std::filesystem::path source;  // what it is
  bool operator==(const Substitute&) const = default;
};

// The files a confined command may reach. Everything else of the system stays readable and
// unwritable. Paths that do not exist when the command starts are left out.
struct FileConfinement {
  std::vector<std::filesystem::path> writable;   // folders written beneath
  std::vector<std::filesystem::path> read_only;  // files or folders kept unwritable inside them
  std::vector<std::filesystem::path> hidden;     // files or folders nobody may read or change
  std::vector<Substitute> substitutes;           // the command's own in place of the system's
  // Files that are not there as the command starts and must not be there after it, which no mount can
  // keep from being made in a writable folder (a `commondir` in a git folder that has none, which would
  // point the repository's settings elsewhere): one the command made is moved aside as it ends.
  std::vector<std::filesystem::path> kept_absent;
  bool operator==(const FileConfinement&) const = default;
};

// The Landlock ABI version the kernel offers; 0 when it offers none.
int landlock_abi_version();

// Runs a trivial command under bubblewrap with the options every jail uses; the bubblewrap
// mechanism when that works, else Landlock when the kernel offers it, else none. Blocking: it
// waits for the probe's process (a few milliseconds; at most five seconds).
JailSupport probe_jail_support(const std::filesystem::path& bwrap_program);

// Where bubblewrap is found at this moment (empty: nowhere).
using BwrapLocator = std::function<std::filesystem::path()>;

// The probe, run the first time it is asked for and kept. Safe from any thread.
class JailProbe {
 public:
  explicit JailProbe(std::filesystem::path bwrap_program) : bwrap_program_(std::move(bwrap_program)) {}
  // Bubblewrap looked up anew at each support(): when it is found elsewhere than where it was probed
  // (the folder that held it may be writable by now), the program found now is probed and used.
  explicit JailProbe(BwrapLocator locate) : locate_(std::move(locate)) {}
  // A probe whose answer is known already.
  explicit JailProbe(JailSupport known) : support_(std::move(known)) {}

  JailSupport support();
  // True exactly once, for the first caller, when the kernel offers no jail at all.
  bool take_unconfined_notice();

 private:
  std::mutex mutex_;
  BwrapLocator locate_;
  std::filesystem::path bwrap_program_;
  std::optional<JailSupport> support_;
  bool notice_taken_ = false;
};

// One mount of the jail, in the order bubblewrap makes them.
struct JailMount {
  enum class Kind { writable, substitute, pinned, read_only, hidden_file, hidden_folder };
  Kind kind;
  std::filesystem::path path;
  std::filesystem::path source;  // a substitute's; empty for the others
  bool operator==(const JailMount&) const = default;
};

// The mounts for the confinement as the paths stand now: each path made absolute and resolved
// (links followed), missing ones left out, the folders that hold a hidden or read-only path inside
// a writable folder pinned, parents before the paths beneath them. A hidden path whose nearest mount
// above it is a substitute needs no mount: the system's path is out of sight there. A read-only path
// there is shown, read-only, in the substitute (a folder bound read-only in the system's temporary
// folder stays in sight beneath the command's own).
// A substitute for a writable folder's own path gives way to the folder.
std::vector<JailMount> plan_jail_mounts(const FileConfinement& files);

// The bubblewrap arguments (after the program's name) that run `command` (an argument vector) in
// `folder` with these mounts. `empty_fds` holds, for each hidden file in order, a descriptor that
// reads as empty and stays open across exec: the source of its cover (bubblewrap reads and closes
// each one).
std::vector<std::string> bwrap_arguments(const std::vector<JailMount>& mounts, const std::filesystem::path& folder,
                                         const std::vector<int>& empty_fds, const std::vector<std::string>& command);

// The bubblewrap arguments that only contain `command`: the system as it is (read-write, the host's
// devices), in a PID namespace of its own, so that everything it starts ends with it.
std::vector<std::string> bwrap_contained_arguments(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& command);

// The Landlock rule set that allows writes beneath the writable folders and the substitutes' paths
// (and to the devices in /dev), and scopes the command (below); a descriptor for
// landlock_restrict_self(), or -1 when the kernel refuses it.
int make_landlock_ruleset(const FileConfinement& files, int abi);

// The Landlock rule set that only scopes the command: no socket of the abstract namespace made
// outside it can be connected to, and no process outside it signalled. It handles no access to
// files, so the command may still mount (bubblewrap runs under it). -1 below ABI 6 or when the
// kernel refuses it.
int make_landlock_scope_ruleset(int abi);

}  // namespace quorvex::platform
