#pragma once
// The host environment block of the system prompt: which operating system the agent's commands meet, its
// shell and path separator, and on Linux today's local date.

#include <string>
#include <string_view>

#include "platform/host_platform_facts.h"

namespace quorvex::turn {

// The second name of the desktop surface, as the desktop window may send it in a turn's `mode`.
inline constexpr std::string_view kDesktopShellSurface = "desktop-app";

// The block for a platform hint (trimmed, ASCII lower-cased): empty for a blank hint or a surface word
// ("cloud", "local", "tunnel", "desktop", "browser", "kestrevo", the desktop shell's surface); the Windows
// and macOS blocks for "win32"/"windows" and "macos"/"darwin"; for "linux" the block of this machine, drawn
// from `facts`; for any other hint three lines naming it. Lines are joined by "\n".
std::string build_host_environment_block(std::string_view platform, const platform::HostPlatformFacts& facts);

// "UTC+01:00", "UTC-05:30", "UTC+00:00" (seconds left out).
std::string format_utc_offset(long utc_offset_seconds);

}  // namespace quorvex::turn
