#pragma once
// The URL rules of the agent browser: what a model-typed address opens, the blank-page test, the
// comparison form of a page address and the "Inspected" step line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::browser {

// The URL the browser is asked to open. `home` expands "~" and "~/..." (none: no expansion). Fails
// with "URL is empty." and, for the application's own schemes, "That address is not open to the
// agent browser.".
Result<std::string> normalize_browser_url(std::string_view text, const std::optional<std::filesystem::path>& home);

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
