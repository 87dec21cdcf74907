#pragma once
// One snapshot of the page a session shows: its address, title and text, its accessibility tree as
// indented text with [e#] refs on controls, and the WebMCP tools it registers.

#include <cstddef>
#include <memory>

#include "browser/cdp/cdp_page_connection.h"
#include "browser/cdp/cdp_pipe.h"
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

// At most this many frames of a page are read into one snapshot, frames in frames at most this deep.
inline constexpr std::size_t kMaxSnapshotFrames = 16;
inline constexpr int kMaxSnapshotFrameNesting = 4;

// "Chrome returned no accessibility tree." for a page without one, or the DevTools error. The page's
// frames are read too (bounded), those in a process of their own through their sessions on `pipe`;
// a frame that cannot be read is left out.
runtime::Task<Result<PageSnapshot>> capture_page_snapshot(CdpPageConnection& page, const std::shared_ptr<CdpPipe>& pipe,
                                                          bool with_refs);

}  // namespace quorvex::browser
