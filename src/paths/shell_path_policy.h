#pragma once
// Keeps terminal commands inside a chat's bound folders. The command line is
// read as a shell reads it; every word that names a path (arguments, option
// values, redirection targets, "cd" targets) is resolved from the folders the
// command may be in at that point, with "..", "~" and symbolic links followed,
// and judged at its real location:
//  - inside a bound folder: allowed; inside a read-only one it is listed;
//  - /dev/null, /dev/stdin, /dev/stdout, /dev/stderr, and paths written as paths in the
//    temporary folders (/tmp, /var/folders, /private/tmp, /private/var/folders): allowed;
//  - the system software folders (/usr, /bin, /sbin, /lib*, /opt): allowed for
//    reading and running, refused as the target of a write (a redirection, or
//    an operand that rm, cp, mv, tee, sed -i and other file tools change);
//  - anywhere else: the command is refused.
// A "cd" (or "pushd") whose target cannot be checked (a variable, a command
// substitution, a glob, "-") is refused, as is a path that starts with such an
// expansion. A program that writes files on its own account (a script) is not
// seen by this check.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/chat_lane_records.h"

namespace quorvex::paths {

struct ShellPathVerdict {
  enum class Kind { Allowed, Escape, ReadOnlyPaths };
  Kind kind = Kind::Allowed;
  std::string error;                         // Escape: "Shell path escapes the bound folders: `<token>`"
  std::vector<std::string> read_only_paths;  // ReadOnlyPaths: real paths in read-only folders, each once
  bool operator==(const ShellPathVerdict&) const = default;
};

std::string shell_path_escape_error(std::string_view token);

// The command checked against the binding. It starts in `start_folder` (the folder the chat's
// shell is in after an earlier `cd`), or in the main folder when that is empty; relative paths and
// ".." are read from there, and `cd` steps move it within the command. A start folder whose real
// location is in no bound folder refuses the command, naming it. `home` is the user's home folder
// ("~", "$HOME"); empty when unknown, and then those words name no folder.
ShellPathVerdict check_shell_path_policy(std::string_view command, const records::ChatBinding& binding,
                                         const std::filesystem::path& home,
                                         const std::filesystem::path& start_folder = {});

// As above with one writable folder (the remote terminal's chat id "tunnel").
ShellPathVerdict check_tunnel_shell_path_policy(std::string_view command, const std::filesystem::path& folder,
                                                const std::filesystem::path& home);

}  // namespace quorvex::paths
