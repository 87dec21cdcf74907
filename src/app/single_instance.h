#pragma once
// One running instance per data folder. The data folder is the instance's
// identity: the process that holds the lock in it is the instance, and only
// that process writes the application's files. A later start on the same
// folder hands its deep links to the instance over a socket tied to the
// folder and ends without writing anything.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/instance_lock.h"
#include "app/start_environment.h"
#include "support/result.h"

namespace quorvex::app {

// The exit code of a start that could not become its data folder's instance
// and did not hand its links over (the reason is on standard error).
inline constexpr int kNotTheInstanceExitCode = 75;

// How long a later start keeps offering its links while the instance may
// still be starting (its lock taken, its socket not yet listening).
inline constexpr std::chrono::milliseconds kHandOverWait{10'000};

struct InstancePaths {
  std::filesystem::path data_dir;          // the application data folder, the instance's identity
  std::filesystem::path lock_file;         // instance.lock in the data folder
  std::filesystem::path deep_link_socket;  // where the instance takes the links of later starts
};

// The instance socket of `data_dir`: in the user's runtime folder, when
// there is one, as quorvex/deep-link-<16 hex digits>.sock, the digits a hash
// of the folder's absolute path, so that instances of different data folders
// never share a socket; else ipc/deep-link.sock in the data folder itself.
std::filesystem::path deep_link_socket_for(const std::filesystem::path& data_dir,
                                           const std::optional<std::filesystem::path>& runtime_dir);

// The paths for the start's data folder and runtime folder; an error when the data folder is unknown.
Result<InstancePaths> instance_paths_for(const StartEnvironment& environment);

// The outcome of a start's claim on its data folder.
struct InstanceClaim {
  std::unique_ptr<InstanceLock> lock;  // set: this process is the instance and holds the lock
  int exit_code = 0;                   // otherwise: the code this start ends with
};

// Takes the data folder's lock. When another process holds it, offers
// `links` (the start's deep links) to that instance for up to `hand_over_wait`,
// taking the lock after all if the holder ends meanwhile. A start that hands
// its links over ends with 0; one with nothing to hand, or whose links were
// not taken, or that cannot try the lock, with kNotTheInstanceExitCode and a
// message on standard error. Only the instance creates anything: a start that
// is not changes no file.
InstanceClaim claim_instance(const InstancePaths& paths, const std::vector<std::string>& links,
                             std::chrono::milliseconds hand_over_wait = kHandOverWait);

}  // namespace quorvex::app
