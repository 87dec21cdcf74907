#include "browser/page/capture_page_snapshot.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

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

runtime::Task<Result<PageSnapshot>> capture_page_snapshot(CdpPageConnection& page, bool with_refs) {
  auto read = co_await evaluate_page_text(page, kSnapshotPageTextChars);
  if (!read) co_return Err(read);
  auto document = co_await read_document_identity(page);
  if (!document) co_return Err(document);
  auto enabled = co_await cdp_request(page, "Accessibility.enable");
  if (!enabled) co_return Err(enabled);
  auto reply = co_await cdp_request(page, "Accessibility.getFullAXTree");
  if (!reply) co_return Err(reply);
  AxTree tree = read_ax_tree(*reply);
  if (tree.nodes.empty() || tree.root_ids.empty()) co_return Err("Chrome returned no accessibility tree.");

  AxRenderState state;
  state.include_refs = with_refs;
  std::vector<std::string> structure;
  for (const std::string& root : tree.root_ids) render_ax_snapshot(tree.nodes.at(root), tree.nodes, structure, state, 0);

  PageSnapshot snapshot;
  snapshot.url = read->url;
  snapshot.title = read->title;
  snapshot.page_text = read->text;
  snapshot.document_id = *document;
  snapshot.element_refs = std::move(state.element_refs);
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
  snapshot.text = join_lines(lines) + render_webmcp_tools(snapshot.webmcp_tools);
  co_return snapshot;
}

}  // namespace quorvex::browser
