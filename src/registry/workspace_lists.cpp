#include "registry/workspace_lists.h"

#include "paths/policy_path.h"

namespace quorvex::registry {

std::string normalize_policy_path(std::string_view path) { return paths::normalize_policy_path(path); }

bool path_is_hidden_by_policy(std::string_view path, const std::vector<std::string>& hidden) {
  return paths::policy_list_matches(path, hidden);
}

}  // namespace quorvex::registry
