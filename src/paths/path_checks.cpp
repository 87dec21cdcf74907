#include "paths/path_checks.h"

#include <system_error>

#include "paths/workspace_root.h"
#include "support/text.h"

namespace quorvex::paths {

namespace fs = std::filesystem;

Result<fs::path> require_existing_path(std::string_view text) {
  const std::string path = trimmed(text);
  if (path.empty()) return Err(std::string(kPathEmpty));
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return Err("Path not found: " + path);
  return fs::path(path);
}

Result<std::string> canonical_path_string(std::string_view text) {
  auto root = paths::check_workspace_root(fs::path(trimmed(text)));
  if (!root.ok()) return Err(root.error());
  return to_valid_utf8(root->string());
}


}  // namespace quorvex::paths
