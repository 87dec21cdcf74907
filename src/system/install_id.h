#pragma once
// The desktop install id: a random version-4 UUID made on first start and
// kept in `desktop-install-id` in the shell's application data folder.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "support/once_slot.h"
#include "support/result.h"

namespace quorvex::system {

inline constexpr const char* kInstallIdFileName = "desktop-install-id";

// The id in the file, lower-case hyphenated; nullopt when the file cannot be
// read or its trimmed text is no UUID (hyphenated, 32 plain hex digits, in
// braces, or after "urn:uuid:"; hex digits in either case).
std::optional<std::string> read_desktop_install_id(const std::filesystem::path& file);

// The uncached work of load_or_create_desktop_install_id in a given folder:
// creates the folder, reads the id or creates the file. The file appears
// whole or not at all, so a failed write never leaves an unreadable file.
Result<std::string> load_or_create_install_id_in(const std::filesystem::path& folder);

// The install id of the application data folder, read or made on first use
// and then kept (the application registers one as managed state).
class InstallIdentity {
 public:
  explicit InstallIdentity(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The id, created when missing; kept after the first success.
  Result<std::string> id();

 private:
  std::filesystem::path folder_;
  OnceSlot<std::string> id_;
};

}  // namespace quorvex::system
