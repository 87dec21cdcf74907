#pragma once
// Unpacks the blueprints archive the analysis service sends back into the
// deposit folder. Every file entry lands directly in the folder under the
// final component of its name; nothing is ever written outside the folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::glimmerod {

// The file name an archive entry is written under, none for a folder entry
// (a name ending in "/" once "\" is read as "/"), or the refusal
// "glimmerod.analyze: refused unsafe zip path: " + the name with "/"
// separators. Refused: an empty name, an absolute one ("/x", "\x", a drive
// prefix such as "C:"), one holding ".." anywhere, one with no plain component,
// and one whose final component is not UTF-8 text.
Result<std::optional<std::string>> blueprint_entry_file_name(std::string_view stored_name);

// Writes the file entries of `archive` into the existing, empty `deposit`
// folder, in the archive's order, a later entry of the same final name
// replacing an earlier one. The first failure ends the unpacking (the files
// written before it stay): "glimmerod.analyze: " followed by "open blueprint
// zip: ", "read blueprint zip: " or "zip entry: " with the reader's error, the
// refusal of blueprint_entry_file_name, "refused link zip entry: " + name for
// a symbolic link, "create <name>: " or "extract <name>: " with the system's
// error, or a text naming the limit once the unpacked files exceed `max_bytes`.
Status read_glimmerod_blueprints(const std::filesystem::path& archive, const std::filesystem::path& deposit,
                                 std::uint64_t max_bytes);

}  // namespace quorvex::glimmerod
