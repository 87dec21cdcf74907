#pragma once
// The profile chores before a start: ending an instance an earlier run left on the profile (its
// DevTools connection went with that run, so it cannot be reused), clearing the single-instance lock
// files a crashed browser leaves behind and the port file an older version's instance left, and the
// download preferences that send whatever a page downloads into the profile's own folder.

#include <filesystem>

#include "support/result.h"

namespace quorvex::browser {

// Where a download lands should the browser not refuse it: a folder of the profile, which nothing
// opens or runs.
inline constexpr const char* kRefusedDownloadsFolder = "refused-downloads";

// Ends the browser process the profile's SingletonLock names (a process of this computer whose
// command line names this profile as its data folder): SIGTERM, then SIGKILL after a few seconds.
// Nothing when the lock names none. Blocking.
void end_profile_leftover(const std::filesystem::path& profile);

// Removes SingletonLock, SingletonCookie and SingletonSocket from the profile folder, in that order,
// ignoring every failure. Blocking.
void clear_profile_singleton_locks(const std::filesystem::path& profile);

// Sets the profile's download and "save as" folders to kRefusedDownloadsFolder in it, without
// asking, keeping the other preferences (an unreadable file is replaced). Blocking.
Status write_download_preferences(const std::filesystem::path& profile);

}  // namespace quorvex::browser
