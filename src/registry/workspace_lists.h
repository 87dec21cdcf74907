#pragma once
// List steps over the desktop's workspace records: the workspace map's nodes
// without the paths the file policy hides, and the ranked file list.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::registry {

// The AI file policy's normal form of a path (paths/policy_path.h).
std::string normalize_policy_path(std::string_view path);

// True when the path equals a hidden path or lies below one, by the policy's matching rule
// (paths/policy_path.h).
bool path_is_hidden_by_policy(std::string_view path, const std::vector<std::string>& hidden);

// The nodes whose `path` is not hidden, each with its `children` pruned the same way, in order.
template <class Node>
std::vector<Node> without_hidden_nodes(const std::vector<Node>& nodes,
                                       const std::vector<std::string>& hidden) {
  std::vector<Node> kept;
  for (const Node& node : nodes) {
    if (path_is_hidden_by_policy(node.path, hidden)) continue;
    Node copy = node;
    if (!copy.children.empty()) copy.children = without_hidden_nodes(node.children, hidden);
    kept.push_back(std::move(copy));
  }
  return kept;
}

// Every entry of `first`, then at most `limit` entries of `second`, in order.
template <class Entry>
std::vector<Entry> ranked_files(const std::vector<Entry>& first, const std::vector<Entry>& second,
                                std::size_t limit) {
  std::vector<Entry> out(first);
  out.insert(out.end(), second.begin(),
             second.begin() + static_cast<std::ptrdiff_t>(std::min(limit, second.size())));
  return out;
}

}  // namespace quorvex::registry
