#pragma once
// What the agent browser remembers for one chat: its working tab, the element refs of the last
// snapshot, its recent steps, the page's WebMCP tools, the live section's cached text, two idle
// counters and the hand-off flag.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/page/ax_snapshot_text.h"
#include "browser/page/webmcp_tools.h"

namespace quorvex::browser {

inline constexpr std::size_t kMaxBrowserSteps = 16;

struct BrowserChatState {
  std::optional<std::uint64_t> document_id;  // the document the element refs belong to
  std::vector<std::string> last_steps;       // oldest first, at most 16, each trimmed and non-empty
  std::vector<WebMcpTool> webmcp_tools;      // of the page of the last stored snapshot
  std::vector<std::string> live_steps;       // last_steps when live_page_text was cached
  std::optional<std::string> working_tab;    // target id of the chat's working tab
  std::optional<std::string> snapshot_tab;   // target id of the tab the element refs belong to
  std::optional<std::string> live_page_text;  // the live section's cached page text
  ElementRefs element_refs;
  ElementRefFrames ref_frames;  // the refs whose nodes live in a frame's process of its own
  std::uint32_t idle_calls = 0;  // non-browser tool calls in a row
  std::uint32_t idle_turns = 0;  // finished turns in a row without a browser call
  bool handed_to_user = false;   // on release the working tab stays open for the user
  bool tab_closed = false;       // the working tab was found closed: actions on it say so
};

}  // namespace quorvex::browser
