#include "paths/same_path.h"

#include <string>
#include <system_error>
#include <vector>

namespace quorvex::paths {
namespace fs = std::filesystem;
namespace {

// The components the comparison counts: the root and the names, without the empty names that repeated
// and trailing separators leave and without "." after the first component.
std::vector<std::string> counted_components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path) {
    const std::string& text = part.native();
    if (text.empty() || (text == "." && !parts.empty())) continue;
    parts.push_back(text);
  }
  return parts;
}

}  // namespace

fs::path strip_verbatim_prefix(const fs::path& path) { return path; }

fs::path canonicalize_path_lossy(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return path;
  return strip_verbatim_prefix(canonical);
}

bool is_same_path(const fs::path& a, const fs::path& b) {
  if (counted_components(a) == counted_components(b)) return true;
  std::error_code error;
  const fs::path first = fs::canonical(a, error);
  if (error) return false;
  const fs::path second = fs::canonical(b, error);
  if (error) return false;
  return strip_verbatim_prefix(first) == strip_verbatim_prefix(second);
}

}  // namespace quorvex::paths
