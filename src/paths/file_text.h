#pragma once
// Reading a file whole as UTF-8 text: beneath the folder it was confined to
// (nothing outside can be reached through links or races), or by name.

#include <filesystem>
#include <string>

#include "paths/jailed_folder.h"
#include "paths/path_jail.h"
#include "support/result.h"

namespace quorvex::paths {

// The whole file as UTF-8 text; "stream did not contain valid UTF-8" for other bytes. Only a
// regular file is read ("Not a regular file: <path>" for a FIFO, device or socket, which are
// never waited on), and none larger than kMaxWholeFileReadBytes.
Result<std::string> read_utf8_file(const ConfinedPath& file);
// The same, read beneath a folder already opened.
Result<std::string> read_utf8_file_beneath(const JailedFolder& jail, const ConfinedPath& file);
// The same by name, for a file that is not confined to a folder.
Result<std::string> read_utf8_file(const std::filesystem::path& file);
// The same, with the empty text for a file that is missing, unreadable or not text.
std::string read_utf8_file_or_empty(const ConfinedPath& file);
std::string read_utf8_file_or_empty(const std::filesystem::path& file);
// The text of `file` read beneath `root` when it lies there by text; else the empty text.
std::string read_utf8_file_beneath_or_empty(const std::filesystem::path& root,
                                            const std::filesystem::path& file);

}  // namespace quorvex::paths
