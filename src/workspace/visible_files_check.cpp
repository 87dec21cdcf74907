#include "workspace/visible_files_check.h"

#include <sys/stat.h>

#include <system_error>

namespace quorvex::workspace {
namespace fs = std::filesystem;

bool has_visible_files_in_folder(const fs::path& folder, std::uint32_t depth) {
  if (depth > kVisibleFilesMaxDepth) return false;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return false;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return false;
    const fs::path& entry = it->path();
    const std::string name = entry.filename().string();
    if (!name.empty() && name.front() == '.') continue;
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) continue;
    if (!S_ISDIR(info.st_mode)) return true;
    if (has_visible_files_in_folder(entry, depth + 1)) return true;
  }
  return false;
}

}  // namespace quorvex::workspace
