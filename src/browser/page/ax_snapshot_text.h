#pragma once
// A page as the model reads it: the accessibility tree as indented lines, one per meaningful node,
// with an [e#] element ref in front of each control the model may act on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvex::browser {

// One accessibility node as the page snapshot reads it from the browser.
struct AxNode {
  std::string node_id;
  std::optional<std::int64_t> backend_node_id;  // the backend DOM node
  std::vector<std::string> child_ids;           // in document order
  std::string role;                             // compared case-sensitively
  std::string name;
  std::vector<std::string> states;  // "name=value": disabled, expanded, selected, required, checked
};

using AxNodesById = std::unordered_map<std::string, AxNode>;
using ElementRefs = std::unordered_map<std::string, std::int64_t>;  // "e1" → backend DOM node id
// "e1" → the frame target whose process holds the ref's node, for the refs of frames that run in a
// process of their own (the others' nodes are the tab's).
using ElementRefFrames = std::unordered_map<std::string, std::string>;

// The accessibility tree of one frame of the page, shown under the element that holds the frame.
struct AxFrame {
  std::string target;  // the frame target whose process holds these nodes; "" the tab's
  AxNodesById nodes;
  std::vector<std::string> root_ids;
};
// By frame_owner_key of the holding element.
using AxFramesByOwner = std::unordered_map<std::string, AxFrame>;

// The key of the element (a backend DOM node in the process of `target`, "" the tab's) that holds a frame.
std::string frame_owner_key(std::string_view target, std::int64_t owner_node);

// Shared by all nodes of one page rendering.
struct AxRenderState {
  ElementRefs element_refs;
  ElementRefFrames ref_frames;
  std::uint64_t next_ref = 0;    // the number of the last ref given out
  std::uint64_t line_count = 0;  // lines emitted so far (at most 100)
  bool include_refs = true;
  // The page's frames (none: the page's own document only), each rendered once, under its holder.
  const AxFramesByOwner* frames = nullptr;
  std::unordered_set<std::string> frames_shown;
  std::string target;           // the frame target whose nodes are being rendered ("" the tab's)
  std::size_t document_depth = 0;  // the depth at which the document being rendered starts
  bool frames_limited = false;     // frames were left unread for the snapshot's limits
};

// The line under a frame whose document the snapshot holds none of, and the note closing a snapshot
// that left frames unread for its limits: the model is told, rather than shown an empty frame.
inline constexpr std::string_view kFramePastLimitsLine =
    "(this frame is not read: a snapshot reads at most 16 frames, 4 deep; open the frame's address to read it)";
inline constexpr std::string_view kFrameUnreadLine = "(this frame's document could not be read)";
inline constexpr std::string_view kFramesPastLimitsNote =
    "Some frames of this page are not read: a snapshot reads at most 16 frames, 4 deep. Open a frame's address "
    "to read it.";

// Appends the lines of `node` and its descendants (depth 0 to 8 within each document) to `lines`;
// a frame's document follows the element that holds it, one level deeper.
void render_ax_snapshot(const AxNode& node, const AxNodesById& nodes, std::vector<std::string>& lines,
                        AxRenderState& state, std::size_t depth);

}  // namespace quorvex::browser
