#pragma once
// The live browser section: the system message that carries a chat's recent browser steps and a
// fresh reading of its working tab.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "browser/cdp/console_entry.h"

namespace quorvex::browser {

// From "━━━ BROWSER TOOLS: LIVE VIA CDP ━━━" to "━━━ END BROWSER TOOLS ━━━": the steps (each marked
// "✓") under "Last steps:" when there are any, then the page text trimmed.
std::string render_browser_live_section(const std::vector<std::string>& steps, std::string_view page_text);

// The page's recent console messages for the section: "Console (the page's last N messages):" and
// one line each, "[log] text (url:line)", a text clipped to 300 characters; empty when there are none.
std::string render_console_messages(const std::deque<ConsoleEntry>& messages);

}  // namespace quorvex::browser
