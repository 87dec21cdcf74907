#pragma once
// The profile chores before a start: the DevToolsActivePort file a running browser writes into its
// profile folder, and the single-instance lock files a crashed browser leaves behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::browser {

// The port of a DevToolsActivePort text: its first line (a carriage return before the line feed
// dropped), trimmed, as a decimal number 1..65535 with an optional leading "+"; none otherwise.
std::optional<std::uint16_t> devtools_port_from_text(std::string_view text);

struct DevToolsActivePort {
  std::uint16_t port = 0;
  std::string browser_ws_path;  // the second line; empty when the file has none
};
// Both lines of a DevToolsActivePort text; none when the port line is not a port. A second line that
// does not start with "/" counts as none.
std::optional<DevToolsActivePort> devtools_active_port_from_text(std::string_view text);

// The file's port; none when it cannot be read or holds no port. Blocking.
std::optional<std::uint16_t> read_devtools_active_port(const std::filesystem::path& file);
// The file's port and browser path. Blocking.
std::optional<DevToolsActivePort> read_devtools_active_port_file(const std::filesystem::path& file);

// Removes SingletonLock, SingletonCookie and SingletonSocket from the profile folder, in that order,
// ignoring every failure. Blocking.
void clear_profile_singleton_locks(const std::filesystem::path& profile);

}  // namespace quorvex::browser
