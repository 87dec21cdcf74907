#pragma once
// Setting a store file aside: the file is renamed beside itself together with its journal files,
// so that a fresh store can be made at its path while the old one keeps every byte it had.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::sqlite {

// A store file that could not serve and now lies beside its path under another name; a fresh store
// is made at the path.
struct SetAsideStore {
  std::string store;                     // which store: "history" (a workspace brain) or "snippets"
  std::filesystem::path path;            // the store's path
  std::filesystem::path set_aside_path;  // where the old file now is
  std::string reason;                    // SQLite's error text, or why the file could not serve
};

// The files SQLite keeps beside a store: its write-ahead log and shared-memory index, and its
// rollback journal.
inline constexpr std::string_view kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// Renames `file` to "<stem>.<label>-<ms><extension>" beside it (the next millisecond when that name
// is taken) and returns the new path. Its journal files are renamed first, to the new name with the
// same suffixes: a log or hot journal left at the old path would be applied to the fresh store made
// there (and a left shared-memory index would be shared with it), while the old file and its log
// stay a pair that opens as the store it was. When a rename fails, the files already moved are put
// back and the error is returned.
Result<std::filesystem::path> set_aside_file(const std::filesystem::path& file, std::string_view label);

}  // namespace quorvex::sqlite
