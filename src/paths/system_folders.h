#pragma once
// The host's system folders. Programs and their libraries live in the first
// group, so a command may read and run from them; the second holds the
// system's own state and devices. Neither is ever a workspace or written to.

#include <array>
#include <string_view>

namespace quorvex::paths {

inline constexpr std::array<std::string_view, 8> kSystemProgramFolders = {"/usr",   "/bin",   "/sbin",   "/lib",
                                                                           "/lib32", "/lib64", "/libx32", "/opt"};
inline constexpr std::array<std::string_view, 6> kSystemStateFolders = {"/boot", "/dev", "/etc",
                                                                         "/proc", "/run", "/sys"};

}  // namespace quorvex::paths
