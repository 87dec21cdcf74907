#include "support/path_lists.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex {

std::string slashes_for_backslashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string normalize_rel_path(std::string_view path) {
  std::string out = slashes_for_backslashes(trim_white_space(path));
  out.erase(0, std::min(out.find_first_not_of('/'), out.size()));
  return out;
}

std::vector<std::string> normalize_rel_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) out.push_back(normalize_rel_path(path));
  return out;
}

std::vector<std::string> parent_folders(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) {
    std::string relative = normalize_rel_path(path);
    const std::size_t slash = relative.rfind('/');
    out.push_back(slash == std::string::npos ? std::string() : relative.substr(0, slash));
  }
  return out;
}

std::vector<FileNameAndStem> file_names_and_stems(const std::vector<std::string>& paths) {
  std::vector<FileNameAndStem> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    out.push_back(FileNameAndStem{std::move(name), std::move(stem)});
  }
  return out;
}

}  // namespace quorvex
