#include "browser/page/ax_snapshot_text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::browser {
namespace {

constexpr std::size_t kMaxDepth = 8;
constexpr std::uint64_t kMaxLines = 100;
constexpr std::size_t kMaxTextChars = 160;

constexpr std::array<std::string_view, 6> kSilentRoles = {"none",          "generic",        "LineBreak",
                                                          "InlineTextBox", "presentational", "GenericContainer"};
constexpr std::array<std::string_view, 3> kTextRoles = {"text", "paragraph", "StaticText"};
constexpr std::array<std::string_view, 17> kControlRoles = {
    "tab",     "link",     "radio",    "button",   "switch",    "option",     "slider",        "textbox",
    "listbox", "checkbox", "combobox", "menuitem", "treeitem",  "searchbox",  "spinbutton",    "menuitemradio",
    "menuitemcheckbox"};

template <std::size_t N>
bool is_one_of(std::string_view role, const std::array<std::string_view, N>& roles) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The node's own line, or none.
std::optional<std::string> node_line(const AxNode& node, AxRenderState& state, std::size_t depth) {
  std::string_view name = trim_white_space(node.name);
  std::string indent(depth * 2, ' ');
  if (is_one_of(node.role, kTextRoles)) {
    if (name.empty()) return std::nullopt;
    return indent + std::string(first_chars(name, kMaxTextChars));
  }
  if (node.role == "heading") return indent + "heading " + quoted(name);
  if (is_one_of(node.role, kControlRoles)) {
    std::string states = node.states.empty() ? "" : " (" + join_texts(node.states, ", ") + ")";
    if (state.include_refs && node.backend_node_id.has_value()) {
      ++state.next_ref;
      std::string ref = "e" + std::to_string(state.next_ref);
      state.element_refs[ref] = *node.backend_node_id;
      if (!state.target.empty()) state.ref_frames[ref] = state.target;
      return indent + "[" + ref + "] " + node.role + " " + quoted(name) + states;
    }
    return indent + node.role + " " + quoted(name) + states;
  }
  if (name.empty()) return indent + node.role;
  return indent + node.role + " " + quoted(name);
}

}  // namespace

std::string frame_owner_key(std::string_view target, std::int64_t owner_node) {
  return std::string(target) + "#" + std::to_string(owner_node);
}

namespace {

// The document of the frame the node holds, when the page has one there, under the node.
void render_held_frame(const AxNode& node, std::vector<std::string>& lines, AxRenderState& state, std::size_t depth) {
  if (state.frames == nullptr || !node.backend_node_id.has_value()) return;
  const std::string key = frame_owner_key(state.target, *node.backend_node_id);
  auto found = state.frames->find(key);
  if (found == state.frames->end()) {
    // A frame element whose document was not read says so, rather than standing empty.
    if ((node.role == "Iframe" || node.role == "IframePresentational") && state.line_count < kMaxLines &&
        state.frames_shown.insert(key).second) {
      lines.push_back(std::string((depth + 1) * 2, ' ') +
                      std::string(state.frames_limited ? kFramePastLimitsLine : kFrameUnreadLine));
      ++state.line_count;
    }
    return;
  }
  if (!state.frames_shown.insert(key).second) return;
  const AxFrame& frame = found->second;
  std::string outer_target = std::exchange(state.target, frame.target);
  const std::size_t outer_depth = std::exchange(state.document_depth, depth + 1);
  for (const std::string& root : frame.root_ids) {
    if (auto held = frame.nodes.find(root); held != frame.nodes.end()) {
      render_ax_snapshot(held->second, frame.nodes, lines, state, depth + 1);
    }
  }
  state.target = std::move(outer_target);
  state.document_depth = outer_depth;
}

}  // namespace

void render_ax_snapshot(const AxNode& node, const AxNodesById& nodes, std::vector<std::string>& lines,
                        AxRenderState& state, std::size_t depth) {
  if (depth - state.document_depth > kMaxDepth || state.line_count >= kMaxLines) return;
  if (!node.role.empty() && !is_one_of(node.role, kSilentRoles)) {
    if (auto line = node_line(node, state, depth)) {
      lines.push_back(std::move(*line));
      ++state.line_count;
    }
  }
  if (nodes.empty()) return;
  for (const std::string& child_id : node.child_ids) {
    auto found = nodes.find(child_id);
    if (found == nodes.end()) continue;
    render_ax_snapshot(found->second, nodes, lines, state, depth + 1);
  }
  render_held_frame(node, lines, state, depth);
}

}  // namespace quorvex::browser
