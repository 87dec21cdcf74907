#pragma once
// The URL rules of the agent browser: what a model-typed address opens, the blank-page test, the
// comparison form of a page address and the "Inspected" step line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::browser {

// What an address the agent browser never opens is refused with.
inline constexpr std::string_view kAddressNotOpen = "That address is not open to the agent browser.";

// The URL the browser is asked to open: http(s), file (an absolute path or "~" and "~/...", which
// `home` expands; none: no expansion), data and about:blank addresses; "localhost..." and
// "127.0.0.1..." as http, any other text as https. Fails with "URL is empty." and, for the
// application's own schemes and the browser's local ones (view-source:, chrome:, devtools:,
// chrome-extension:, filesystem:, blob:, javascript:, other about: pages), kAddressNotOpen.
// Whether a file: address may be opened is the guard's to judge (file_pages.h).
Result<std::string> normalize_browser_url(std::string_view text, const std::optional<std::filesystem::path>& home);

// A page of the browser's own that no tab of the agent browser may come to show, however it got
// there: view-source:, chrome:, chrome-untrusted:, devtools:, chrome-extension:, filesystem:, and a
// blob: of a file page (or of another page without an origin).
bool is_browser_local_address(std::string_view url);

// A new-tab or blank page ("about:blank", "chrome://newtab"...), or an empty text.
bool is_blank_browser_url(std::string_view text);

// The comparison form: no fragment, a "/" path on a bare http(s) host, no "file://" prefix.
std::string browser_display_url(std::string_view text);

// Whether `b` shows the page `a` names (never for a blank `a`).
bool same_browser_page(std::string_view a, std::string_view b);

// "Inspected <url>", or "Inspected <requested> → <final>" when the page moved.
std::string inspected_summary_line(std::string_view requested_url, std::string_view final_url);

// The text trimmed, or none when absent or blank.
std::optional<std::string> non_empty_str(const std::optional<std::string>& text);

}  // namespace quorvex::browser
