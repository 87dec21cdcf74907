#include "workspace/index_paths.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "paths/path_rules.h"
#include "support/text.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

std::string_view drop_leading_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  return text;
}

void drop_trailing_slashes(std::string& text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool has_drive_form(std::string_view text) {
  return text.size() > 2 && is_ascii_letter(text[0]) && text[1] == ':' && text[2] == '/';
}

// True when the segments, read left to right, climb above the root.
bool climbs_above_root(std::string_view store_path) {
  std::size_t depth = 0;
  std::size_t start = 0;
  while (start <= store_path.size()) {
    std::size_t end = store_path.find('/', start);
    if (end == std::string_view::npos) end = store_path.size();
    const std::string_view segment = store_path.substr(start, end - start);
    if (segment == "..") {
      if (depth == 0) return true;
      --depth;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

// The rest of `input` after the root: "/" for the root itself, the store path of
// what follows "root/", none otherwise.
std::optional<std::string> under_root(std::string_view input, std::string_view root) {
  if (input == root) return std::string("/");
  if (input.size() > root.size() && input.compare(0, root.size(), root) == 0 && input[root.size()] == '/') {
    return to_store_path(input.substr(root.size() + 1));
  }
  return std::nullopt;
}

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::string index_root_text(const fs::path& root) {
  std::string text = paths::forward_slashes(to_valid_utf8(root.string()));
  drop_trailing_slashes(text);
  return text;
}

std::string to_store_path(std::string_view text) {
  const std::string converted = paths::forward_slashes(trim_white_space(text));
  return "/" + std::string(drop_leading_slashes(converted));
}

bool looks_like_host_absolute_path(const fs::path& root, std::string_view text) {
  const std::string converted = paths::forward_slashes(trim_white_space(text));
  if (has_drive_form(converted)) return true;
  if (converted.size() < 2 || converted[0] != '/' || converted[1] == '/') return false;
  const std::string_view rest = std::string_view(converted).substr(1);
  const std::string first(rest.substr(0, rest.find('/')));
  if (first.empty() || first == "." || first == "..") return false;
  // A path that names an entry of the workspace is the workspace's, whatever the host holds.
  if (entry_exists(root / first)) return false;
  const std::string root_text = index_root_text(root);
  if (!root_text.empty() && under_root(converted, root_text)) return true;
  std::error_code error;
  return fs::is_directory(fs::path("/") / first, error);
}

Result<std::string> guard_workspace_path(const fs::path& root, std::string_view text) {
  const std::string input = paths::forward_slashes(trim_white_space(text));
  const std::string root_text = index_root_text(root);
  const auto outside = [&] {
    return Err("Path is outside the open workspace (" + root_text + "): " + input);
  };
  std::optional<std::string> store = under_root(input, root_text);
  if (!store && !input.empty() && input[0] == '/') {
    // An absolute path reached through links: compare the resolved forms. A
    // relative text is already relative to the root, never to the process's folder.
    std::error_code error;
    const fs::path canonical = fs::canonical(fs::path(input), error);
    if (!error) {
      const std::string canonical_text = index_root_text(canonical);
      store = under_root(canonical_text, root_text);
      const fs::path canonical_root = fs::canonical(root, error);
      if (!store && !error) store = under_root(canonical_text, index_root_text(canonical_root));
    }
  }
  if (!store) {
    if (looks_like_host_absolute_path(root, input)) return outside();
    store = to_store_path(input);
  }
  if (climbs_above_root(*store)) return outside();
  return *store;
}

std::string to_prompt_path(const fs::path& root, std::string_view path) {
  if (path.empty()) return {};
  const std::string p = paths::forward_slashes(path);
  const std::string r = index_root_text(root);
  const auto slashed = [](std::string_view rest) {
    rest = drop_leading_slashes(rest);
    return rest.empty() ? std::string("/") : "/" + std::string(rest);
  };
  if (p == r) return "/";
  if (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/') {
    return slashed(std::string_view(p).substr(r.size()));
  }
  if (p[0] != '/' || (p.size() > 1 && p[1] == '/')) {
    std::string_view rest = p;
    while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
    return slashed(rest);
  }
  return slashed(p);
}

}  // namespace quorvex::workspace
