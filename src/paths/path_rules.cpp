#include "paths/path_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "support/text.h"

namespace quorvex::paths {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Prefixes that name host folders whether or not they exist here (also the macOS ones).
constexpr std::array<std::string_view, 7> kHostPrefixes = {"/users/", "/home/", "/root/",   "/var/",
                                                           "/etc/",   "/tmp/",  "/private/"};

}  // namespace

bool is_path_escape_error(std::string_view error) {
  const std::string_view stem = kPathEscapeError.substr(0, kPathEscapeError.size() - 1);
  if (!error.starts_with(stem)) return false;
  const std::string_view rest = error.substr(stem.size());
  return rest == "." || rest.starts_with(": `");
}

std::string forward_slashes(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool is_absolute_host_path(std::string_view text) {
  const std::string path = forward_slashes(trim_white_space(text));
  if (path.empty() || path.front() != '/') return false;
  const std::string normal = normalize_path_lexically(path).generic_string();
  const std::string lower = ascii_lower(normal);
  for (std::string_view prefix : kHostPrefixes) {
    if (starts_with(lower, prefix)) return true;
  }
  const std::size_t start = normal.find_first_not_of('/');
  if (start == std::string::npos) return false;
  const std::string first = "/" + normal.substr(start, normal.find('/', start) - start);
  struct stat info {};
  return ::lstat(first.c_str(), &info) == 0;
}

bool is_host_path_for(const std::filesystem::path& folder, std::string_view path) {
  if (!is_absolute_host_path(path)) return false;
  auto relative = sanitize_relative_path(normalize_path_lexically(forward_slashes(path)).generic_string());
  if (!relative.ok() || relative->empty()) return true;
  struct stat info {};
  return ::lstat((folder / *relative->begin()).c_str(), &info) != 0;
}

Result<std::filesystem::path> sanitize_relative_path(std::string_view path) {
  std::filesystem::path out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return Err(std::string(kPathEscapeError));
    if (!part.empty() && part != ".") out /= std::string(part);
    start = end + 1;
  }
  return out;
}

std::filesystem::path normalize_path_lexically(const std::filesystem::path& path) {
  std::filesystem::path out;
  std::size_t normal_parts = 0;
  for (const std::filesystem::path& part : path) {
    const std::string& text = part.native();
    if (text.empty() || text == ".") continue;
    if (text == "/") {
      out = "/";
    } else if (text == "..") {
      if (normal_parts > 0) {
        out = out.parent_path();
        --normal_parts;
      }
    } else {
      out /= part;
      ++normal_parts;
    }
  }
  return out;
}

std::optional<std::string> map_brain_virtual_path(std::string_view text) {
  const std::string path = forward_slashes(text);
  for (std::string_view name : {std::string_view("skills"), std::string_view("memories")}) {
    const std::string exact = "/.WorkspaceBrain/" + std::string(name);
    if (path == exact) return std::string(name);
    if (starts_with(path, exact + "/")) return std::string(name) + path.substr(exact.size());
  }
  return std::nullopt;
}

}  // namespace quorvex::paths
