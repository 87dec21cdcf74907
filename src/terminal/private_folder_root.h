#pragma once
// Where one run of the application makes the folders of the chats' own (the temporary folder and the
// package caches their jailed commands see in place of the system's, session_jail.h): a folder
// `run-XXXXXX` in the base folder with a lock file beside it (`run-XXXXXX.lock`), locked (flock) while
// the run lasts. The run's folder goes with the object, when the application quits; what a run that
// ended otherwise left behind (a crash, a kill) goes at the next start, by remove_ended_runs(), which
// leaves the folder of a run still going (its lock is held) as it is. Both block on the file system.

#include <filesystem>
#include <memory>
#include <string_view>

#include "support/result.h"

namespace quorvex::terminal {

class PrivateFolderRoot {
 public:
  // Makes the base folder (mode 0700) and the run's folder and lock in it.
  static Result<std::shared_ptr<PrivateFolderRoot>> make(const std::filesystem::path& base);

  ~PrivateFolderRoot();  // removes the run's folder and its lock file
  PrivateFolderRoot(const PrivateFolderRoot&) = delete;
  PrivateFolderRoot& operator=(const PrivateFolderRoot&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // A new folder (mode 0700) in the run's folder, its name `prefix` and six random characters.
  Result<std::filesystem::path> make_folder(std::string_view prefix) const;

 private:
  PrivateFolderRoot(std::filesystem::path folder, int lock_fd) : folder_(std::move(folder)), lock_fd_(lock_fd) {}
  std::filesystem::path folder_;
  int lock_fd_;
};

// Removes, from the base folder, each run's folder whose lock no process holds, with its lock file.
void remove_ended_runs(const std::filesystem::path& base);

}  // namespace quorvex::terminal
