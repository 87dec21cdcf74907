#include "registry/workspace_lists.h"

#include "support/text.h"

namespace quorvex::registry {

std::string normalize_policy_path(std::string_view path) {
  std::string out;
  for (char c : trim_white_space(path)) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.empty()) return out;
  if (out.front() != '/') out.insert(out.begin(), '/');
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool path_is_hidden_by_policy(std::string_view path, const std::vector<std::string>& hidden) {
  const std::string normal = normalize_policy_path(path);
  if (normal.empty()) return false;
  for (const std::string& entry : hidden) {
    const std::string listed = normalize_policy_path(entry);
    if (listed.empty() || listed == "/") continue;
    if (normal == listed || (normal.size() > listed.size() && normal.compare(0, listed.size(), listed) == 0 &&
                             normal[listed.size()] == '/')) {
      return true;
    }
  }
  return false;
}

}  // namespace quorvex::registry
