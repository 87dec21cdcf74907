// The host environment block for each platform hint, and this machine's Linux block from fixed facts.

#include "agent/turn/prompt/host_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::turn {
namespace {

using platform::HostPlatformFacts;
using platform::LocalDateTime;

const HostPlatformFacts kBashMachine{"x86_64", true, LocalDateTime{2026, 3, 7, 6, 9, 30, 3600}};

TEST(HostEnvironmentBlock, RendersEachPlatformHint) {
  struct Case {
    const char* platform;
    HostPlatformFacts facts;
    std::string block;
  };
  const std::vector<Case> cases = {
      {"", kBashMachine, ""},
      {"  Cloud ", kBashMachine, ""},
      {"kestrevo", kBashMachine, ""},
      {"DESKTOP", kBashMachine, ""},
      {"desktop-app", kBashMachine, ""},
      {"tunnel", kBashMachine, ""},
      {" Win32 ", kBashMachine,
       "--- Host Environment ---\nOS: Windows (win32)\nShell: cmd.exe\nPath separator: \\\n"
       "Write commands native to cmd.exe. Do not use Unix commands like ls, grep, cat, or Unix find.\n"
       "Use Windows commands such as dir, findstr, type, where, cd, and echo unless you deliberately invoke "
       "another shell."},
      {"windows",
       {},
       std::string("--- Host Environment ---\nOS: Windows (win32)\nShell: cmd.exe\n") +
           "Path separator: \\\n"
           "Write commands native to cmd.exe. Do not use Unix commands like ls, grep, cat, or Unix "
           "find.\nUse Windows commands such as dir, findstr, type, where, cd, and echo unless you "
           "deliberately invoke another shell."},
      {"Darwin", kBashMachine,
       "--- Host Environment ---\nOS: macOS (darwin)\nShell: user's login shell ($SHELL, typically "
       "/bin/zsh)\n"
       "Path separator: /\nTerminal commands run through your login profile, matching Terminal.app PATH and "
       "tooling."},
      {"FreeBSD", kBashMachine,
       "--- Host Environment ---\nOS: freebsd\nWrite commands native to this host environment."},
      {"linux", kBashMachine,
       "--- Host Environment ---\nOS: Linux (linux, x86_64)\nShell: /bin/sh (bash is installed at "
       "/bin/bash)\n"
       "Path separator: /\nLocal date: 2026-03-07 (UTC+01:00)\nTerminal commands run through /bin/sh -c in "
       "the "
       "user's environment. Write POSIX commands; call bash -c explicitly when you need bash syntax."},
      {" Linux", HostPlatformFacts{"", false, LocalDateTime{2027, 12, 31, 5, 23, 0, -(5 * 3600 + 30 * 60)}},
       "--- Host Environment ---\nOS: Linux (linux)\nShell: /bin/sh\nPath separator: /\n"
       "Local date: 2027-12-31 (UTC-05:30)\nTerminal commands run through /bin/sh -c in the user's "
       "environment. "
       "Write POSIX commands."},
      {"linux", HostPlatformFacts{"aarch64", true, std::nullopt},
       "--- Host Environment ---\nOS: Linux (linux, aarch64)\nShell: /bin/sh (bash is installed at "
       "/bin/bash)\n"
       "Path separator: /\nTerminal commands run through /bin/sh -c in the user's environment. Write POSIX "
       "commands; call bash -c explicitly when you need bash syntax."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(build_host_environment_block(c.platform, c.facts), c.block) << c.platform;
}

TEST(HostEnvironmentBlock, UtcOffsets) {
  EXPECT_EQ(format_utc_offset(0), "UTC+00:00");
  EXPECT_EQ(format_utc_offset(19800), "UTC+05:30");
  EXPECT_EQ(format_utc_offset(-3600), "UTC-01:00");
  EXPECT_EQ(format_utc_offset(-(9 * 3600 + 30 * 60)), "UTC-09:30");
  EXPECT_EQ(format_utc_offset(14 * 3600), "UTC+14:00");
}

}  // namespace
}  // namespace quorvex::turn
