#pragma once
// The live browser section: the system message that carries a chat's recent browser steps and a
// fresh reading of its working tab.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::browser {

// From "━━━ BROWSER TOOLS: LIVE VIA CDP ━━━" to "━━━ END BROWSER TOOLS ━━━": the steps (each marked
// "✓") under "Last steps:" when there are any, then the page text trimmed.
std::string render_browser_live_section(const std::vector<std::string>& steps, std::string_view page_text);

}  // namespace quorvex::browser
