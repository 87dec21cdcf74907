#include "registry/workspace_root.h"

#include <system_error>

namespace quorvex::registry {

namespace fs = std::filesystem;

bool is_filesystem_root(const fs::path& path) {
  return path.has_root_directory() && path.relative_path().empty();
}

Result<fs::path> check_workspace_root(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Err(std::string(kWorkspaceMissing));
  if (!fs::is_directory(status)) return Err(std::string(kWorkspaceNotFolder));
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return Err(ec.message());
  if (is_filesystem_root(canonical)) return Err(std::string(kWorkspaceIsFilesystemRoot));
  return canonical;
}

}  // namespace quorvex::registry
