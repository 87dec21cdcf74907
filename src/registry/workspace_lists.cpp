#include "registry/workspace_lists.h"

#include "paths/policy_path.h"

namespace quorvex::registry {

std::string normalize_policy_path(std::string_view path) { return paths::normalize_policy_path(path); }

}  // namespace quorvex::registry
