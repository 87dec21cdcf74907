#pragma once
// Single-line diagnostics on standard error with a bracketed tag, e.g.
//   diag::line(diag::kDesktop, "open folder failed: " + error);
// writes "[desktop] open folder failed: ...\n". Lines are written whole, so
// lines from several threads never interleave.

#include <string_view>

namespace quorvex::diag {

inline constexpr std::string_view kDesktop = "[desktop] ";
inline constexpr std::string_view kDesktopInstall = "[desktop-install] ";
inline constexpr std::string_view kPeer = "[vantor-peer] ";
inline constexpr std::string_view kBrowser = "[browser] ";
inline constexpr std::string_view kAnalytics = "[analytics] ";
inline constexpr std::string_view kRoduzazed = "[roduzazed] ";
inline constexpr std::string_view kWorkspaceBlocks = "[workspace_blocks] ";

// Writes tag + message + "\n" to standard error in one write. Any line feeds
// inside the message are replaced by spaces so the diagnostic stays one line.
void line(std::string_view tag, std::string_view message);

// Writes text to standard error exactly as given, in one write.
void raw(std::string_view text);

}  // namespace quorvex::diag
