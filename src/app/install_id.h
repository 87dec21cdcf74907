#pragma once
// The desktop install id: a random version-4 UUID made on first start and
// kept in `desktop-install-id` in the shell's application data folder.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/app.h"
#include "support/result.h"

namespace quorvex::app {

inline constexpr const char* kInstallIdFileName = "desktop-install-id";

// The id in the file, lower-case hyphenated; nullopt when the file cannot be
// read or its trimmed text is no UUID (hyphenated, 32 plain hex digits, in
// braces, or after "urn:uuid:"; hex digits in either case).
std::optional<std::string> read_desktop_install_id(const std::filesystem::path& file);

// The id, created when missing; cached for the process after the first success.
Result<std::string> load_or_create_desktop_install_id(shell::App& app);

// The uncached work of load_or_create_desktop_install_id in a given folder:
// creates the folder, reads the id or creates the file. The file appears
// whole or not at all, so a failed write never leaves an unreadable file.
Result<std::string> load_or_create_install_id_in(const std::filesystem::path& folder);

}  // namespace quorvex::app
