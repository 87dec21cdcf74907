#pragma once
// What a jailed command's output says the kernel refused, told with the jail's cause: a tool or program
// in the jail hears only "Permission denied" (or "Read-only file system", "Device or resource busy") for a
// path the jail keeps, as for a file whose permissions refuse it. The notes name the cause the app
// knows for each path such a line names: hidden by the AI file policy, one of the app's own folders, or
// kept unwritable (edit-blocked, or read by git as settings or run as a hook). What the jail keeps stays
// kept; the notes only say why.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::terminal {

struct JailKeptPaths {
  std::vector<std::filesystem::path> own_folders;  // the app's own folders, hidden from every command
  std::vector<std::filesystem::path> hidden;       // hidden by the AI file policy of a bound folder
  std::vector<std::filesystem::path> read_only;    // kept unwritable inside the writable folders
  std::vector<std::filesystem::path> read_only_folders;  // bound folders the chat may only read
};

// The openings of the lines the app adds to a jailed command's output to say what the jail did: a refusal
// told with its cause (below), a file moved aside as the command ended (session_checks.cpp).
inline constexpr std::string_view kJailRefusalNoteOpening = "[The jail refused ";
inline constexpr std::string_view kMovedAsideNoteOpening = "[Quorvex moved ";
// Whether a line is one of those notes: the output's readers keep them whole, also when they name a folder
// whose lines they otherwise leave out (a `.git` path, see keep_output_line).
bool is_jail_note(std::string_view line);

// One line for each kept path (at or beneath an entry) that a refusal line of `output` names, relative
// paths read from `cwd`; none when no such line names one.
std::vector<std::string> jail_refusal_notes(std::string_view output, const std::filesystem::path& cwd,
                                            const JailKeptPaths& kept);

}  // namespace quorvex::terminal
