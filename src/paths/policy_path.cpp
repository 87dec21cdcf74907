#include "paths/policy_path.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::paths {
namespace {

// The segments of a "/"-separated text with "." dropped and ".." taking back the one before it.
std::vector<std::string_view> resolved_segments(std::string_view text) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view segment = text.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  return segments;
}

}  // namespace

std::string normalize_policy_path(std::string_view path) {
  std::string text(trim_white_space(path));
  if (text.empty()) return text;
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::vector<std::string_view> segments = resolved_segments(text);
  if (segments.empty()) return std::string(1, '/');
  std::string normal;
  normal.reserve(text.size() + 1);
  for (std::string_view segment : segments) {
    normal.push_back('/');
    normal.append(segment);
  }
  return normal;
}

bool policy_list_matches(std::string_view path, const std::vector<std::string>& entries) {
  const std::string normal = normalize_policy_path(path);
  if (normal.empty()) return false;
  for (const std::string& entry : entries) {
    const std::string prefix = normalize_policy_path(entry);
    if (prefix.empty() || prefix == "/") continue;
    if (normal == prefix) return true;
    if (normal.size() > prefix.size() && normal.compare(0, prefix.size(), prefix) == 0 &&
        normal[prefix.size()] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace quorvex::paths
