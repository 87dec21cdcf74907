#pragma once
// Vetting workspace brain store files. The first time this process meets a file, before it opens
// it, a file that cannot serve as a store is set aside (store/set_aside.h) so that a fresh store is
// made in its place: one SQLite cannot open, one that is not a database or is corrupt (by PRAGMA
// quick_check, which reads every page once), and a desktop file of the legacy layout. A file that
// an operation later finds damaged is set aside the same way. Each setting aside is reported to the
// caller, which tells the window; the old file keeps every byte under its new name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "sqlite/set_aside.h"
#include "support/result.h"

namespace quorvex::brain {

// The name a workspace brain store goes by in a set-aside report.
inline constexpr std::string_view kHistoryStoreName = "history";

// Vets an existing file the first time this process meets it and answers the setting aside it did;
// later calls answer nothing at once, and a call that comes while another vets the same file waits
// for it. A missing file is not vetted (a store made by this process needs none). The error of a
// file that had to be set aside and could not be.
Result<std::optional<sqlite::SetAsideStore>> vet_workspace_brain(const std::filesystem::path& file);

// How many times this process has set the file aside. An operation notes it before it runs, so that
// after a failure it can tell whether another operation replaced the store meanwhile.
std::uint64_t brain_set_aside_generation(const std::filesystem::path& file);

// What became of a store after an operation on it failed.
struct DamageOutcome {
  std::optional<sqlite::SetAsideStore> set_aside;  // set aside now, by this call
  bool replaced = false;  // a fresh store stands at the path since the operation began
};

// After an operation that began at `generation` failed with `failure`: when the text speaks of a
// damaged file and the file is damaged indeed (not a database, or corrupt), sets it aside (under
// "unreadable"). When another operation set the file aside meanwhile,
// answers that it was replaced, reporting nothing.
Result<DamageOutcome> set_aside_damaged_workspace_brain(const std::filesystem::path& file,
                                                        std::string_view failure, std::uint64_t generation);

}  // namespace quorvex::brain
