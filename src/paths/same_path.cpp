#include "paths/same_path.h"

#include <system_error>

namespace quorvex::paths {
namespace fs = std::filesystem;

fs::path strip_verbatim_prefix(const fs::path& path) { return path; }

fs::path canonicalize_path_lossy(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return path;
  return strip_verbatim_prefix(canonical);
}

bool is_same_path(const fs::path& a, const fs::path& b) {
  if (a.native() == b.native()) return true;
  std::error_code error;
  const fs::path first = fs::canonical(a, error);
  if (error) return false;
  const fs::path second = fs::canonical(b, error);
  if (error) return false;
  return strip_verbatim_prefix(first) == strip_verbatim_prefix(second);
}

}  // namespace quorvex::paths
