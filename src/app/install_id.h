#pragma once
// The desktop install id: a random version-4 UUID made on first start and
// kept in `desktop-install-id` in the shell's application data folder.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/app.h"
#include "support/result.h"

namespace quorvex::app {

// The id in the file, lower-case hyphenated; nullopt when the file cannot be
// read or holds no UUID.
std::optional<std::string> read_desktop_install_id(const std::filesystem::path& file);

// The id, created when missing; cached for the process after the first success.
Result<std::string> load_or_create_desktop_install_id(shell::App& app);

}  // namespace quorvex::app
