#pragma once
// A page as the model reads it: the accessibility tree as indented lines, one per meaningful node,
// with an [e#] element ref in front of each control the model may act on.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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

// Shared by all nodes of one page rendering.
struct AxRenderState {
  ElementRefs element_refs;
  std::uint64_t next_ref = 0;    // the number of the last ref given out
  std::uint64_t line_count = 0;  // lines emitted so far (at most 100)
  bool include_refs = true;
};

// Appends the lines of `node` and its descendants (depth 0 to 8) to `lines`.
void render_ax_snapshot(const AxNode& node, const AxNodesById& nodes, std::vector<std::string>& lines,
                        AxRenderState& state, std::size_t depth);

}  // namespace quorvex::browser
