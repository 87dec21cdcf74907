#include "system/system_open.h"

#include <cstdlib>
#include <system_error>

#include "paths/path_checks.h"
#include "paths/path_jail.h"
#include "support/text.h"

namespace quorvex::system {

namespace fs = std::filesystem;

namespace {

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

bool is_openable_url(std::string_view url) {
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (starts_with_ascii_ci(url, scheme)) {
      std::string_view rest = url.substr(scheme.size());
      return !rest.empty() && rest.front() != '/';
    }
  }
  return starts_with_ascii_ci(url, "mailto:") && url.size() > 7;
}

Status open_url_in_system_browser(std::string_view url, const ProgramLauncher& launch) {
  if (!is_openable_url(url)) return Err(std::string(kUrlSchemeRefused));
  return launch(LaunchRequest{kSystemOpener, {std::string(url)}, std::nullopt});
}

Result<fs::path> existing_path_inside(std::string_view path, const std::vector<fs::path>& workspace_roots,
                                      std::string_view outside) {
  auto existing = paths::require_existing_path(path);
  if (!existing.ok()) return Err(existing.error());
  std::error_code ec;
  const fs::path target = fs::canonical(*existing, ec);
  if (ec) return Err(ec.message());
  for (const fs::path& root : workspace_roots) {
    const fs::path canonical_root = fs::canonical(root, ec);
    if (!ec && paths::path_is_within(canonical_root, target)) return target;
  }
  return Err(std::string(outside));
}

Status reveal_in_file_explorer(std::string_view path, const std::vector<fs::path>& workspace_roots,
                               const ProgramLauncher& launch) {
  auto target = existing_path_inside(path, workspace_roots, kRevealOutsideWorkspace);
  if (!target.ok()) return Err(target.error());
  std::error_code ec;
  fs::path folder = *target;
  if (!fs::is_directory(folder, ec)) folder = folder.parent_path();
  return launch(LaunchRequest{kSystemOpener, {folder.string()}, std::nullopt});
}

Status open_path_with_system(std::string_view path, const std::vector<fs::path>& workspace_roots,
                             const ProgramLauncher& launch) {
  auto target = existing_path_inside(path, workspace_roots, kPathOutsideWorkspace);
  if (!target.ok()) return Err(target.error());
  return launch(LaunchRequest{kSystemOpener, {target->string()}, std::nullopt});
}

Result<fs::path> terminal_directory(std::string_view path) {
  auto existing = paths::require_existing_path(path);
  if (!existing.ok()) return Err(existing.error());
  std::error_code ec;
  if (fs::is_directory(*existing, ec)) return *existing;
  const fs::path parent = existing->parent_path();
  if (!parent.empty()) {
    if (fs::exists(fs::status(parent, ec))) return parent;
  }
  return Err("Could not determine a directory for Terminal from: " + existing->string());
}

LaunchRequest terminal_launch_request(const fs::path& directory, const std::optional<std::string>& command,
                                      const std::optional<std::string>& terminal) {
  LaunchRequest request;
  request.program = terminal && !trimmed(*terminal).empty() ? trimmed(*terminal) : "x-terminal-emulator";
  request.working_dir = directory;
  const std::string given = command ? trimmed(*command) : std::string();
  if (!given.empty()) {
    // The command is its own argument of the shell, never spliced into a command line.
    request.args = {"-e", "sh", "-c", "eval \"$1\"; exec \"${SHELL:-/bin/sh}\"", "sh", given};
  }
  return request;
}

std::string missing_terminal_text(const std::string& program, const std::optional<std::string>& terminal) {
  const bool chosen = terminal && !trimmed(*terminal).empty();
  return "No terminal program was found: looked for \"" + program + "\"" +
         (chosen ? " (the TERMINAL setting)" : "") +
         " on PATH. Install it, or set TERMINAL to the terminal program you use.";
}

}  // namespace quorvex::system
