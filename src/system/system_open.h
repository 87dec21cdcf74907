#pragma once
// Handing addresses, files and folders to the desktop's own handlers
// (xdg-open), and opening a terminal window in a folder.
//
// Only web and mail addresses are handed on, and only files inside a workspace
// the user opened: the desktop handler may run what it is given.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "system/program_launch.h"

namespace quorvex::system {

inline constexpr const char* kSystemOpener = "xdg-open";
inline constexpr std::string_view kUrlSchemeRefused = "Only http, https and mailto addresses can be opened.";
inline constexpr std::string_view kPathOutsideWorkspace =
    "Only files inside an open workspace can be opened with the system's handler.";
inline constexpr std::string_view kRevealOutsideWorkspace =
    "Only files inside an open workspace can be shown in the file manager.";
inline constexpr std::string_view kEditorOutsideWorkspace =
    "Only files inside an open workspace can be opened in an editor.";

// The real location (symbolic links followed) of an existing file or folder that lies inside one of the
// workspace roots; `outside` when it lies in none.
Result<std::filesystem::path> existing_path_inside(std::string_view path,
                                                   const std::vector<std::filesystem::path>& workspace_roots,
                                                   std::string_view outside);

// True for an http:// or https:// address with a host, or a mailto: address (scheme letters in
// any case), without blanks or control characters.
bool is_openable_url(std::string_view url);

Status open_url_in_system_browser(std::string_view url, const ProgramLauncher& launch);

// Shows the path in the file manager when it lies inside one of the workspace roots (symbolic links
// followed before the check): a folder is opened, a file's folder is opened.
Status reveal_in_file_explorer(std::string_view path, const std::vector<std::filesystem::path>& workspace_roots,
                               const ProgramLauncher& launch);

// Opens an existing file or folder with its default handler when it lies inside one of the
// workspace roots (symbolic links followed before the check).
Status open_path_with_system(std::string_view path, const std::vector<std::filesystem::path>& workspace_roots,
                             const ProgramLauncher& launch);

// The folder a terminal opens in for a path: the folder itself, or a file's folder;
// "Could not determine a directory for Terminal from: <path>" otherwise.
Result<std::filesystem::path> terminal_directory(std::string_view path);

// The terminal program: `terminal` (the user's choice, $TERMINAL) when given and not blank, else
// x-terminal-emulator. It starts in the folder; a command (trimmed, blank counts as none) runs
// there first, then an interactive shell.
LaunchRequest terminal_launch_request(const std::filesystem::path& directory,
                                      const std::optional<std::string>& command,
                                      const std::optional<std::string>& terminal);

// Why no terminal opens when its program is not there: names the program looked for, where it
// was looked for, and how to choose another.
std::string missing_terminal_text(const std::string& program, const std::optional<std::string>& terminal);

}  // namespace quorvex::system
