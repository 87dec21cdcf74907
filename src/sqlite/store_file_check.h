#pragma once
// Telling a store file that cannot serve from a sound one: a file SQLite cannot open, one that is
// not a database (SQLITE_NOTADB), and one that is corrupt (SQLITE_CORRUPT, or problems found by
// PRAGMA quick_check). A busy or unreadable file says nothing about its content and is left be.

#include <filesystem>
#include <string>

namespace quorvex::sqlite {

enum class FileHealth {
  kSound,       // opened and passed the quick check
  kDamaged,     // not a database, or corrupt
  kUnopenable,  // SQLite cannot open it at all (a folder at the path, ...)
  kUnchecked,   // the check could not run (busy, out of memory, an I/O error)
};

// What a check found; `reason` is SQLite's error text, or the first problem the quick check reported.
struct FileCheck {
  FileHealth health = FileHealth::kSound;
  std::string reason;
};

// Opens the existing file without creating it or changing its journal mode and runs
// PRAGMA quick_check(1), which reads every page once (no index cross-check).
FileCheck check_store_file(const std::filesystem::path& file, int busy_timeout_ms);

// Whether a primary result code says the file is damaged (SQLITE_CORRUPT, SQLITE_NOTADB).
bool is_damage_code(int primary_code);

}  // namespace quorvex::sqlite
