#include "agent/turn/prompt/host_environment.h"

#include <array>
#include <vector>

#include "support/text.h"

namespace quorvex::turn {
namespace {

constexpr std::string_view kBlockTitle = "--- Host Environment ---";

bool is_surface_word(std::string_view lower) {
  constexpr std::array<std::string_view, 7> kSurfaces = {
      "cloud", "local", "tunnel", "desktop", "browser", "kestrevo", kDesktopShellSurface};
  for (std::string_view surface : kSurfaces) {
    if (lower == surface) return true;
  }
  return false;
}

// A value from 0 to 99 with a leading zero below 10.
std::string two_digits(long value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

std::string linux_block(const platform::HostPlatformFacts& facts) {
  std::vector<std::string> lines;
  lines.emplace_back(kBlockTitle);
  lines.push_back(facts.machine.empty() ? "OS: Linux (linux)" : "OS: Linux (linux, " + facts.machine + ")");
  lines.emplace_back(facts.bash_present ? "Shell: /bin/sh (bash is installed at /bin/bash)"
                                        : "Shell: /bin/sh");
  lines.emplace_back("Path separator: /");
  if (facts.today) {
    const platform::LocalDateTime& today = *facts.today;
    lines.push_back("Local date: " + std::to_string(today.year) + "-" + two_digits(today.month) + "-" +
                    two_digits(today.day) + " (" + format_utc_offset(today.utc_offset_seconds) + ")");
  }
  lines.emplace_back(facts.bash_present
                         ? "Terminal commands run through /bin/sh -c in the user's environment. Write POSIX "
                           "commands; call bash -c explicitly when you need bash syntax."
                         : "Terminal commands run through /bin/sh -c in the user's environment. Write POSIX "
                           "commands.");
  return join_lines(lines);
}

}  // namespace

std::string format_utc_offset(long utc_offset_seconds) {
  const char sign = utc_offset_seconds < 0 ? '-' : '+';
  const long minutes = (utc_offset_seconds < 0 ? -utc_offset_seconds : utc_offset_seconds) / 60;
  return std::string("UTC") + sign + two_digits(minutes / 60) + ":" + two_digits(minutes % 60);
}

std::string build_host_environment_block(std::string_view platform, const platform::HostPlatformFacts& facts) {
  const std::string lower = ascii_lower(trim_white_space(platform));
  if (lower.empty() || is_surface_word(lower)) return "";
  if (lower == "win32" || lower == "windows") {
    return join_lines(std::array<std::string_view, 6>{
        kBlockTitle, "OS: Windows (win32)", "Shell: cmd.exe", "Path separator: \\",
        "Write commands native to cmd.exe. Do not use Unix commands like ls, grep, cat, or Unix find.",
        "Use Windows commands such as dir, findstr, type, where, cd, and echo unless you deliberately invoke "
        "another shell."});
  }
  if (lower == "macos" || lower == "darwin") {
    return join_lines(std::array<std::string_view, 5>{
        kBlockTitle, "OS: macOS (darwin)", "Shell: user's login shell ($SHELL, typically /bin/zsh)",
        "Path separator: /",
        "Terminal commands run through your login profile, matching Terminal.app PATH and tooling."});
  }
  if (lower == "linux") return linux_block(facts);
  return join_lines(std::array<std::string, 3>{std::string(kBlockTitle), "OS: " + lower,
                                               "Write commands native to this host environment."});
}

}  // namespace quorvex::turn
