#include "paths/workspace_root.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "paths/system_folders.h"

namespace quorvex::paths {

namespace fs = std::filesystem;

namespace {

// True when `path` is `folder` or lies below it, component by component.
bool is_within(const fs::path& folder, const fs::path& path) {
  auto inside = path.begin();
  for (const fs::path& part : folder) {
    if (inside == path.end() || *inside != part) return false;
    ++inside;
  }
  return true;
}

}  // namespace

bool is_filesystem_root(const fs::path& path) {
  return path.has_root_directory() && path.relative_path().empty();
}

bool is_system_folder(const fs::path& canonical) {
  const auto holds = [&](std::string_view folder) { return is_within(fs::path(folder), canonical); };
  return std::any_of(kSystemProgramFolders.begin(), kSystemProgramFolders.end(), holds) ||
         std::any_of(kSystemStateFolders.begin(), kSystemStateFolders.end(), holds);
}

Result<fs::path> check_workspace_root(const fs::path& path) {
  // The system would read the path only up to the NUL byte: a different folder from the one named.
  if (path.native().find('\0') != std::string::npos) return Err(std::string(kWorkspaceMissing));
  if (path.empty()) return Err(std::string(kWorkspaceMissing));
  // A relative path would be taken against the app's working folder, which the user never chose.
  if (!path.is_absolute()) return Err(std::string(kWorkspaceNotAbsolute));
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Err(std::string(kWorkspaceMissing));
  if (!fs::is_directory(status)) return Err(std::string(kWorkspaceNotFolder));
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return Err(ec.message());
  if (is_filesystem_root(canonical)) return Err(std::string(kWorkspaceIsFilesystemRoot));
  return canonical;
}

Result<fs::path> check_chat_folder(const fs::path& path, bool writable) {
  auto folder = check_workspace_root(path);
  if (!folder.ok()) return Err(folder.error());
  if (writable && is_system_folder(*folder)) return Err(std::string(kSystemFolderNotWritable));
  return folder;
}

}  // namespace quorvex::paths
