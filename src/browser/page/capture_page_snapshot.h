#pragma once
// One snapshot of the page a session shows: its address, title and text, its accessibility tree as
// indented text with [e#] refs on controls, and the WebMCP tools it registers.

#include <cstddef>

#include "browser/cdp/cdp_page_connection.h"
#include "browser/page/ax_snapshot_text.h"
#include "browser/page/page_snapshot.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::browser {

// How much of the page's text a snapshot carries.
inline constexpr std::size_t kSnapshotPageTextChars = 4000;

// The nodes of an Accessibility.getFullAXTree reply (ignored nodes as silent wrappers), and the ids
// of the roots in reply order.
struct AxTree {
  AxNodesById nodes;
  std::vector<std::string> root_ids;
};
AxTree read_ax_tree(const Json& reply);

// "Chrome returned no accessibility tree." for a page without one, or the DevTools error.
runtime::Task<Result<PageSnapshot>> capture_page_snapshot(CdpPageConnection& page, bool with_refs);

}  // namespace quorvex::browser
