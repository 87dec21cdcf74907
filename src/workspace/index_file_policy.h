#pragma once
// What the workspace index reads and how it labels it: the read limit, the
// binary extensions and lockfiles it skips, the language labels, the content
// fingerprint and the line count. The agent tools read files through the same
// policy.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::workspace {

// Files above 2 MiB are recorded by name only, never read.
inline constexpr std::uintmax_t kIndexReadLimitBytes = 2'097'152;

// The part of the file name after its last ".", ASCII-lowercased; empty without
// a dot or when the only dot leads the name (".gitignore").
std::string file_extension(std::string_view path);

bool is_binary_extension(std::string_view path);
bool is_lockfile_name(std::string_view path);
bool is_stylesheet_extension(std::string_view path);

// The label of a known extension ("ts" -> "typescript"); none for others.
std::optional<std::string> language_for_path(std::string_view path);
// The extension itself, with "text" for none and "txt", and the usual aliases.
std::string fallback_language_label(std::string_view path);

// The short hash of the text, ":" and its byte length ("c_811c9dc5:0" for "").
std::string compute_content_fingerprint(std::string_view text);
std::string short_content_hash(std::string_view text);

// Line feeds, plus one for a last line without one; 0 for the empty text.
std::int64_t count_lines(std::string_view text);

// The whole file as UTF-8 (ill-formed bytes replaced), or none for a binary
// extension (decided without touching the file) and for what is no regular file
// or has other hard links (one of them may be a hidden file or one outside the
// folder: what the reads refuse, no search reads). A file over the read limit
// fails with "<path> is <size> bytes. The body is not loaded. The file is on
// disk; use the terminal to read it.".
Result<std::optional<std::string>> read_indexable_text(const std::filesystem::path& file);

}  // namespace quorvex::workspace
