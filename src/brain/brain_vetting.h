#pragma once
// Vetting workspace brain store files. Before a file is first opened (history_stores.h), one that
// cannot serve as a store is set aside (sqlite/set_aside.h) so that a fresh store is made in its
// place: one SQLite cannot open, one that is not a database or is corrupt (by PRAGMA quick_check,
// which reads every page once), and a desktop file of the legacy layout. A file that an operation
// later finds damaged is set aside the same way. Each setting aside is reported to the caller,
// which tells the window; the old file keeps every byte under its new name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/set_aside.h"
#include "support/result.h"

namespace quorvex::brain {

// The name a workspace brain store goes by in a set-aside report.
inline constexpr std::string_view kHistoryStoreName = "history";

// Vets an existing file and answers the setting aside it did; a missing file is not vetted (a
// store made fresh needs none). The error of a file that had to be set aside and could not be.
Result<std::optional<sqlite::SetAsideStore>> vet_brain_file(const std::filesystem::path& file);

// After an operation failed with an error of kind `failure`: when that is a damaged store and the file
// is damaged indeed (not a database, or corrupt), why it is damaged; nothing otherwise.
std::optional<std::string> damage_of_brain_file(const std::filesystem::path& file, ErrorKind failure);

// Sets a damaged file aside (under "unreadable"), with the reason `damage_of_brain_file` gave.
Result<sqlite::SetAsideStore> set_aside_damaged_brain_file(const std::filesystem::path& file, std::string reason);

}  // namespace quorvex::brain
