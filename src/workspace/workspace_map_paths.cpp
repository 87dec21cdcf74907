#include "workspace/workspace_map_paths.h"

#include <algorithm>
#include <array>
#include <vector>

#include "paths/path_rules.h"
#include "support/text.h"

namespace quorvex::workspace {
namespace {

// The "/"-separated components, empty ones included.
std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

bool is_in(std::string_view value, const auto& list) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool is_hash_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string slash_path_key(std::string_view path) {
  const std::string text = paths::forward_slashes(path);
  const std::size_t first = text.find_first_not_of('/');
  if (first == std::string::npos) return {};
  return "/" + text.substr(first);
}

std::string slash_dir_key(std::string_view path) {
  std::string text = paths::forward_slashes(path);
  while (!text.empty() && text.back() == '/') text.pop_back();
  if (text.empty()) return "/";
  if (text.front() != '/') text.insert(text.begin(), '/');
  return text;
}

std::string parent_dir_key(std::string_view path) {
  const std::string key = slash_path_key(path);
  if (key.empty()) return {};
  const std::size_t slash = key.rfind('/');
  if (slash == 0) return "/";
  return key.substr(0, slash);
}

std::string display_map_path(std::string_view path, const std::filesystem::path& root, bool absolute) {
  if (!absolute) return std::string(path);
  std::string base = paths::forward_slashes(root.string());
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (path == "/") return base.empty() ? std::string("/") : base;
  const std::size_t first = path.find_first_not_of('/');
  const std::string_view rest = first == std::string_view::npos ? std::string_view() : path.substr(first);
  return base + "/" + std::string(rest);
}

std::vector<std::string> collect_display_paths(const std::vector<std::string>& paths,
                                               const std::filesystem::path& root, bool absolute) {
  std::vector<std::string> shown;
  for (const std::string& path : paths) {
    std::string display = display_map_path(path, root, absolute);
    if (!trim_white_space(display).empty()) shown.push_back(std::move(display));
  }
  return shown;
}

bool tree_path_less(std::string_view a, std::string_view b) {
  if (a == b) return false;
  if (a == "/") return true;
  if (b == "/") return false;
  return ascii_lower(a) < ascii_lower(b);
}

bool is_map_code_file(std::string_view path) {
  static constexpr std::array<std::string_view, 5> kDataFolders = {"fixtures", "testdata", "test-data",
                                                                   "__fixtures__", "__testdata__"};
  static constexpr std::array<std::string_view, 4> kAssetScripts = {"js", "mjs", "cjs", "css"};
  static constexpr std::array<std::string_view, 5> kLockfiles = {"yarn.lock", "bun.lockb", "pnpm-lock.yaml",
                                                                 "package-lock.json", "npm-shrinkwrap.json"};
  static constexpr std::array<std::string_view, 35> kCodeExtensions = {
      "c",   "h",   "js",  "ts",   "py",   "rb",   "go",    "rs",    "sh",     "cc",     "kt",     "cs",
      "fs",  "jsx", "tsx", "mjs",  "cjs",  "vue",  "sql",   "php",   "lua",    "zsh",    "cpp",    "hpp",
      "cxx", "kts", "fsx", "bash", "java", "dart", "astro", "swift", "svelte", "prisma", "graphql"};

  const std::string slashed = paths::forward_slashes(path);
  const std::vector<std::string_view> components = components_of(slashed);
  for (std::string_view component : components) {
    if (!component.empty() && component.front() == '.') return false;
  }
  const std::string lower = ascii_lower(slashed);
  const std::vector<std::string_view> lower_components = components_of(lower);
  bool under_assets = false;
  for (std::string_view component : lower_components) {
    if (is_in(component, kDataFolders)) return false;
    if (component == "assets") under_assets = true;
  }
  const std::string_view name = lower_components.back();
  const std::size_t dot = name.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (under_assets && dot != std::string_view::npos && is_in(extension, kAssetScripts)) {
    const std::string_view stem = name.substr(0, dot);
    const std::size_t dash = stem.rfind('-');
    if (dash != std::string_view::npos) {
      const std::string_view hash = stem.substr(dash + 1);
      if (hash.size() >= 6 && std::all_of(hash.begin(), hash.end(), is_hash_character)) return false;
    }
  }
  if (is_in(name, kLockfiles)) return false;
  if (dot == std::string_view::npos) return false;
  return is_in(extension, kCodeExtensions);
}

std::vector<std::string> collect_unlisted_dirs(const std::set<std::string>& dirs,
                                               const std::set<std::string>& listed) {
  std::vector<std::string> out;
  for (const std::string& dir : dirs) {
    if (dir != "/" && !listed.contains(dir)) out.push_back(dir);
  }
  return out;
}

}  // namespace quorvex::workspace
