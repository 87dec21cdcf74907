#include "browser/page/capture_page_snapshot.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "browser/cdp/devtools_threads.h"
#include "browser/cdp/page_text.h"
#include "browser/page/document_identity.h"
#include "browser/page/webmcp_page_scripts.h"
#include "support/text.h"

namespace quorvex::browser {
namespace {

constexpr int kWebMcpListWaitMs = 1500;
constexpr std::array<std::string_view, 5> kShownStates = {"disabled", "expanded", "selected", "required", "checked"};

// The `value` of a {type, value} member, as text.
std::string ax_value_text(const Json* holder) {
  const Json* value = holder != nullptr ? find_member(*holder, "value") : nullptr;
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  auto text = to_json_text(*value);
  return text.ok() ? *text : std::string{};
}

AxNode read_ax_node(const Json& raw) {
  AxNode node;
  if (const Json* id = find_member(raw, "nodeId"); id != nullptr && id->is_string()) node.node_id = id->get<std::string>();
  if (const Json* backend = find_member(raw, "backendDOMNodeId"); backend != nullptr && backend->is_number_integer()) {
    node.backend_node_id = backend->get<std::int64_t>();
  }
  if (const Json* children = array_member(raw, "childIds")) {
    for (const Json& child : *children) {
      if (child.is_string()) node.child_ids.push_back(child.get<std::string>());
    }
  }
  if (!is_true_member(raw, "ignored")) node.role = ax_value_text(find_member(raw, "role"));
  node.name = ax_value_text(find_member(raw, "name"));
  if (const Json* properties = array_member(raw, "properties")) {
    for (const Json& property : *properties) {
      std::string name = string_member(property, "name");
      if (std::find(kShownStates.begin(), kShownStates.end(), name) == kShownStates.end()) continue;
      node.states.push_back(name + "=" + ax_value_text(find_member(property, "value")));
    }
  }
  return node;
}

runtime::Task<std::vector<WebMcpTool>> list_page_webmcp_tools(CdpPageConnection& page) {
  Json params{{"expression", webmcp_list_expression(kWebMcpListWaitMs)}, {"awaitPromise", true},
              {"returnByValue", true}};
  auto listed = co_await cdp_request(page, "Runtime.evaluate", std::move(params));
  if (!listed) co_return std::vector<WebMcpTool>{};
  const Json* result = find_member(*listed, "result");
  const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
  co_return value != nullptr ? parse_webmcp_tools(*value) : std::vector<WebMcpTool>{};
}

static_assert(kMaxSnapshotFrames == 16 && kMaxSnapshotFrameNesting == 4, "the frame notes name these limits");

// How long one request to a frame may take: a frame that does not answer is left out of the snapshot.
constexpr std::chrono::milliseconds kFrameRequestTimeout{5'000};

// One document of the page whose frames are read: the session it is reached by and the frame target
// it belongs to ("" the tab's own).
struct FrameContext {
  CdpPageConnection* page = nullptr;
  std::string target;
  std::string session_id;
  int nesting = 0;
};

// The ids of the frames below the root of a Page.getFrameTree reply, depth first.
void child_frame_ids(const Json& tree, std::vector<std::string>& ids) {
  const Json* children = array_member(tree, "childFrames");
  if (children == nullptr) return;
  for (const Json& child : *children) {
    if (!child.is_object()) continue;
    if (const Json* frame = find_member(child, "frame"); frame != nullptr && frame->is_object()) {
      if (std::string id = string_member(*frame, "id"); !id.empty()) ids.push_back(std::move(id));
    }
    child_frame_ids(child, ids);
  }
}

// The backend node, in the session's process, of the element that holds the frame.
runtime::Task<std::optional<std::int64_t>> frame_owner_node(CdpPageConnection& page, const std::string& frame_id) {
  Json params = Json::object();
  params["frameId"] = frame_id;
  auto owner = co_await cdp_request(page, "DOM.getFrameOwner", std::move(params));
  if (!owner) co_return std::nullopt;
  const Json* node = find_member(*owner, "backendNodeId");
  if (node == nullptr || !node->is_number_integer()) co_return std::nullopt;
  co_return node->get<std::int64_t>();
}

runtime::Task<std::optional<AxTree>> frame_ax_tree(CdpPageConnection& page, std::optional<std::string> frame_id) {
  Json params = Json::object();
  if (frame_id) params["frameId"] = *frame_id;
  auto reply = co_await cdp_request(page, "Accessibility.getFullAXTree", std::move(params));
  if (!reply) co_return std::nullopt;
  AxTree tree = read_ax_tree(*reply);
  if (tree.nodes.empty() || tree.root_ids.empty()) co_return std::nullopt;
  co_return tree;
}

// The page's frames, by the element that holds each: those of the page's own process through its
// session, those of a process of their own through theirs (their frames in turn), at most
// kMaxSnapshotFrames in all and kMaxSnapshotFrameNesting processes deep; `limited` is set when a frame
// was left unread for those limits.
runtime::Task<AxFramesByOwner> read_page_frames(CdpPageConnection& page, const std::shared_ptr<CdpPipe>& pipe,
                                                bool& limited) {
  AxFramesByOwner frames;
  std::vector<std::unique_ptr<CdpPageConnection>> opened;  // the frames' own sessions, let go at the end
  std::deque<FrameContext> contexts;
  contexts.push_back(FrameContext{&page, "", page.session() != nullptr ? page.session()->session_id() : "", 0});
  while (!contexts.empty()) {
    if (frames.size() >= kMaxSnapshotFrames) {
      limited = true;
      break;
    }
    FrameContext context = contexts.front();
    contexts.pop_front();
    std::vector<std::string> local;
    if (auto tree = co_await cdp_request(*context.page, "Page.getFrameTree")) {
      if (const Json* root = find_member(*tree, "frameTree")) child_frame_ids(*root, local);
    }
    for (const std::string& frame_id : local) {
      if (frames.size() >= kMaxSnapshotFrames) {
        limited = true;
        break;
      }
      auto owner = co_await frame_owner_node(*context.page, frame_id);
      if (!owner) continue;
      auto tree = co_await frame_ax_tree(*context.page, frame_id);
      if (!tree) continue;
      frames[frame_owner_key(context.target, *owner)] = AxFrame{context.target, std::move(tree->nodes),
                                                               std::move(tree->root_ids)};
    }
    if (!pipe || context.session_id.empty()) continue;
    std::vector<std::pair<std::string, AttachedTarget>> own_process = pipe->frames_attached_on(context.session_id);
    if (context.nesting >= kMaxSnapshotFrameNesting) {
      if (!own_process.empty()) limited = true;
      continue;
    }
    for (auto& [session_id, target] : own_process) {
      if (frames.size() >= kMaxSnapshotFrames) {
        limited = true;
        break;
      }
      auto owner = co_await frame_owner_node(*context.page, target.target_id);
      if (!owner) continue;
      auto frame = std::make_unique<CdpPageConnection>(target.target_id, pipe->subscribe(session_id), page.cancel());
      frame->request_timeout = kFrameRequestTimeout;
      auto enabled = co_await cdp_request(*frame, "Accessibility.enable");
      if (!enabled) continue;
      auto tree = co_await frame_ax_tree(*frame, std::nullopt);
      if (!tree) continue;
      frames[frame_owner_key(context.target, *owner)] = AxFrame{target.target_id, std::move(tree->nodes),
                                                               std::move(tree->root_ids)};
      contexts.push_back(FrameContext{frame.get(), target.target_id, session_id, context.nesting + 1});
      opened.push_back(std::move(frame));
    }
  }
  for (auto& frame : opened) co_await disconnect_page(*frame);
  co_return frames;
}

}  // namespace

AxTree read_ax_tree(const Json& reply) {
  AxTree tree;
  const Json* raw_nodes = array_member(reply, "nodes");
  if (raw_nodes == nullptr) return tree;
  std::vector<std::string> order;
  std::unordered_set<std::string> with_parent;
  for (const Json& raw : *raw_nodes) {
    if (!raw.is_object()) continue;
    AxNode node = read_ax_node(raw);
    if (node.node_id.empty()) continue;
    if (string_member(raw, "parentId").empty()) order.push_back(node.node_id);
    for (const std::string& child : node.child_ids) with_parent.insert(child);
    std::string id = node.node_id;
    tree.nodes.insert_or_assign(std::move(id), std::move(node));
  }
  for (std::string& id : order) {
    if (!with_parent.contains(id)) tree.root_ids.push_back(std::move(id));
  }
  return tree;
}

runtime::Task<Result<PageSnapshot>> capture_page_snapshot(CdpPageConnection& page, const std::shared_ptr<CdpPipe>& pipe,
                                                          bool with_refs) {
  // In one wait, in this order, which the page keeps: its text, its document's identity and its tree.
  std::vector<CdpCall> calls;
  calls.push_back(page_text_call(kSnapshotPageTextChars));
  calls.push_back(document_identity_call());
  calls.push_back(CdpCall{"Accessibility.enable"});
  calls.push_back(CdpCall{"Accessibility.getFullAXTree"});
  auto replies = co_await cdp_requests(page, std::move(calls));
  auto read = page_text_of(replies[0]);
  if (!read) co_return Err(read);
  auto document = document_identity_of(replies[1]);
  if (!document) co_return Err(document);
  if (!replies[2]) co_return Err(replies[2]);
  Result<Json>& reply = replies[3];
  if (!reply) co_return Err(reply);
  AxTree tree = read_ax_tree(*reply);
  free_on_devtools_threads(std::move(replies));
  if (tree.nodes.empty() || tree.root_ids.empty()) co_return Err("Chrome returned no accessibility tree.");

  bool frames_limited = false;
  const AxFramesByOwner frames = co_await read_page_frames(page, pipe, frames_limited);

  AxRenderState state;
  state.include_refs = with_refs;
  state.frames = &frames;
  state.frames_limited = frames_limited;
  std::vector<std::string> structure;
  for (const std::string& root : tree.root_ids) render_ax_snapshot(tree.nodes.at(root), tree.nodes, structure, state, 0);
  free_on_devtools_threads(std::move(tree));

  PageSnapshot snapshot;
  snapshot.url = read->url;
  snapshot.title = read->title;
  snapshot.page_text = read->text;
  snapshot.document_id = *document;
  snapshot.element_refs = std::move(state.element_refs);
  snapshot.ref_frames = std::move(state.ref_frames);
  snapshot.webmcp_tools = co_await list_page_webmcp_tools(page);

  std::vector<std::string> lines;
  lines.push_back("URL: " + read->url);
  lines.push_back("Title: " + (read->title.empty() ? std::string("(untitled)") : read->title));
  lines.emplace_back();
  lines.emplace_back("Page text:");
  lines.push_back(read->text);
  lines.emplace_back();
  lines.emplace_back(with_refs ? "Page structure (refs on actionable controls):" : "Page structure:");
  for (std::string& line : structure) lines.push_back(std::move(line));
  if (frames_limited) lines.emplace_back(std::string(kFramesPastLimitsNote));
  snapshot.text = join_lines(lines) + render_webmcp_tools(snapshot.webmcp_tools);
  co_return snapshot;
}

}  // namespace quorvex::browser
