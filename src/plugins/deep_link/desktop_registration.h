#pragma once
// Makes the desktop route this application's URL schemes to it: a desktop
// entry that opens the executable with the address, set as the default
// handler of each scheme in the user's mimeapps.list. Files whose content
// would not change are not rewritten.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::plugins::deep_link {

inline constexpr std::string_view kHandlerDesktopFile = "quorvex-url-handler.desktop";

// Start-up fills these from the desktop's folders: <data home>/applications
// and <config home>/mimeapps.list.
struct RegistrationPaths {
  std::filesystem::path applications_dir;  // where the desktop entry goes
  std::filesystem::path mimeapps_list;
  std::filesystem::path program;  // what the desktop entry starts; empty: the running executable
};

// The Exec value for `executable` followed by "%u", quoted and escaped as
// desktop entries require. An error for paths that cannot be written there
// (line breaks).
Result<std::string> exec_line(const std::filesystem::path& executable);

Result<std::string> desktop_entry_text(const std::filesystem::path& executable, const std::vector<std::string>& schemes);

// `current` (the text of a mimeapps.list, possibly empty) with
// "x-scheme-handler/<scheme>=<desktop file>" under [Default Applications]
// for each scheme; every other line is kept as it is.
std::string with_default_scheme_handlers(std::string_view current, const std::vector<std::string>& schemes,
                                         std::string_view desktop_file);

Status register_url_handler(const std::filesystem::path& executable, const std::vector<std::string>& schemes,
                            const RegistrationPaths& paths);

}  // namespace quorvex::plugins::deep_link
