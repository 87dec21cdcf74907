#include "paths/ignore_defaults.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "records/stored/visible_dot_defaults.h"
#include "support/fatal.h"
#include "support/json.h"

namespace quorvex::paths {
namespace {

constexpr std::string_view kIgnoreDefaults =
    "{\r\n"
    "  \"_comment\": \"Directory and file names that are never walked, watched, indexed or shown to "
    "the agent. Used by the workspace ignore matcher, the workspace watcher, the index and the "
    "Glimmerod upload filter. The groups only record which ecosystem a name comes from; consumers "
    "flatten all groups into one set.\",\r\n"
    "  \"universal\": [\r\n"
    "    \".git\",\r\n"
    "    \".cache\",\r\n"
    "    \".vantor\",\r\n"
    "    \".WorkspaceBrain\",\r\n"
    "    \"build\",\r\n"
    "    \"coverage\",\r\n"
    "    \"dist\",\r\n"
    "    \"node_modules\",\r\n"
    "    \"vendor\",\r\n"
    "    \"venv\"\r\n"
    "  ],\r\n"
    "  \"javascript\": [\r\n"
    "    \".next\",\r\n"
    "    \".nuxt\",\r\n"
    "    \".parcel-cache\",\r\n"
    "    \".svelte-kit\",\r\n"
    "    \".turbo\",\r\n"
    "    \".angular\"\r\n"
    "  ],\r\n"
    "  \"python\": [\r\n"
    "    \".eggs\",\r\n"
    "    \".hypothesis\",\r\n"
    "    \".mypy_cache\",\r\n"
    "    \".pytest_cache\",\r\n"
    "    \".ruff_cache\",\r\n"
    "    \".tox\",\r\n"
    "    \".venv\",\r\n"
    "    \"__pycache__\"\r\n"
    "  ],\r\n"
    "  \"rust\": [\r\n"
    "    \"target\"\r\n"
    "  ],\r\n"
    "  \"swift\": [\r\n"
    "    \"DerivedData\"\r\n"
    "  ],\r\n"
    "  \"android\": [\r\n"
    "    \".gradle\",\r\n"
    "    \"out\"\r\n"
    "  ],\r\n"
    "  \"flutter\": [\r\n"
    "    \"ephemeral\",\r\n"
    "    \".plugin_symlinks\",\r\n"
    "    \".dart_tool\",\r\n"
    "    \".symlinks\",\r\n"
    "    \"Pods\"\r\n"
    "  ],\r\n"
    "  \"docs\": [\r\n"
    "    \".docusaurus\"\r\n"
    "  ],\r\n"
    "  \"browser\": [\r\n"
    "    \"chrome-profile\",\r\n"
    "    \"chromium-profile\",\r\n"
    "    \"chrome-data\",\r\n"
    "    \"chromium-data\",\r\n"
    "    \"browser-profile\",\r\n"
    "    \"puppeteer-profile\",\r\n"
    "    \"playwright-profile\",\r\n"
    "    \"firefox-profile\",\r\n"
    "    \"selenium-profile\",\r\n"
    "    \"user-data-dir\",\r\n"
    "    \"CacheData\",\r\n"
    "    \"Code Cache\",\r\n"
    "    \"GPUCache\",\r\n"
    "    \"Service Worker\",\r\n"
    "    \"blob_storage\"\r\n"
    "  ]\r\n"
    "}\r\n";

constexpr std::string_view kVisibleDotDefaults =
    "{\r\n"
    "  \"_comment\": \"A path with any component starting with \\\".\\\" is hidden, unless the rooted "
    "path is or lies under one of visibleDotPathPrefixes, or its leaf name is one of "
    "visibleDotFileNames or starts with one of visibleDotFileNamePrefixes.\",\r\n"
    "  \"visibleDotFileNames\": [\r\n"
    "    \".babelrc\",\r\n"
    "    \".dockerignore\",\r\n"
    "    \".editorconfig\",\r\n"
    "    \".env.example\",\r\n"
    "    \".env.sample\",\r\n"
    "    \".env.template\",\r\n"
    "    \".eslintignore\",\r\n"
    "    \".eslintrc\",\r\n"
    "    \".firebaserc\",\r\n"
    "    \".gitignore\",\r\n"
    "    \".npmrc\",\r\n"
    "    \".node-version\",\r\n"
    "    \".nvmrc\",\r\n"
    "    \".prettierignore\",\r\n"
    "    \".prettierrc\",\r\n"
    "    \".python-version\",\r\n"
    "    \".ruby-version\",\r\n"
    "    \".stylelintrc\",\r\n"
    "    \".tool-versions\",\r\n"
    "    \".watchmanconfig\"\r\n"
    "  ],\r\n"
    "  \"visibleDotFileNamePrefixes\": [\r\n"
    "    \".eslintrc.\",\r\n"
    "    \".prettierrc.\",\r\n"
    "    \".stylelintrc.\",\r\n"
    "    \".env.example\",\r\n"
    "    \".env.sample\",\r\n"
    "    \".env.template\"\r\n"
    "  ],\r\n"
    "  \"visibleDotPathPrefixes\": [\r\n"
    "    \"/.WorkspaceBrain/skills\",\r\n"
    "    \"/.WorkspaceBrain/memories\"\r\n"
    "  ]\r\n"
    "}\r\n";

// Parses a built-in document; a broken one is a build fault and stops the process.
Json parse_builtin(std::string_view text, std::string_view name) {
  Json value;
  try {
    value = Json::parse(text);
  } catch (const Json::parse_error& error) {
    fatal(std::string(name) + " must be valid JSON: " + error.what());
  }
  if (!value.is_object()) fatal(std::string(name) + " must be valid JSON");
  return value;
}

// The relative path with backslashes as "/" and no leading slashes, split at "/".
std::vector<std::string_view> components_of(std::string_view path, std::string& storage) {
  storage.assign(path);
  for (char& c : storage) {
    if (c == '\\') c = '/';
  }
  std::string_view rest(storage);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return parts;
}

bool pattern_starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string_view workspace_ignore_defaults_json() { return kIgnoreDefaults; }
std::string_view workspace_visible_dot_defaults_json() { return kVisibleDotDefaults; }

const std::unordered_set<std::string>& default_ignored_names() {
  static const std::unordered_set<std::string> names = [] {
    const Json document = parse_builtin(kIgnoreDefaults, "workspaceIgnoreDefaults.json");
    std::unordered_set<std::string> out;
    for (const auto& [key, group] : document.items()) {
      if (!group.is_array()) continue;
      for (const Json& name : group) {
        if (name.is_string()) out.insert(name.get<std::string>());
      }
    }
    return out;
  }();
  return names;
}

const VisibleDotDefaults& visible_dot_defaults() {
  static const VisibleDotDefaults defaults = [] {
    auto document = records::stored::read_visible_dot_defaults(kVisibleDotDefaults);
    if (!document.ok()) fatal("workspaceVisibleDotDefaults.json must be valid JSON");
    VisibleDotDefaults out;
    out.file_names.insert(document->visible_dot_file_names.begin(), document->visible_dot_file_names.end());
    out.file_name_prefixes = std::move(document->visible_dot_file_name_prefixes);
    out.path_prefixes = std::move(document->visible_dot_path_prefixes);
    return out;
  }();
  return defaults;
}

namespace {

// What a part must have to be one of the default ignored names: a first byte one of them begins with,
// and no more bytes than the longest. Most words of a command's output fail it without a lookup.
struct IgnoredNameShape {
  std::array<bool, 256> first{};
  std::size_t longest = 0;
};

const IgnoredNameShape& ignored_name_shape() {
  static const IgnoredNameShape shape = [] {
    IgnoredNameShape made;
    for (const std::string& name : default_ignored_names()) {
      if (name.empty()) continue;
      made.first[static_cast<unsigned char>(name.front())] = true;
      made.longest = std::max(made.longest, name.size());
    }
    return made;
  }();
  return shape;
}

}  // namespace

bool has_default_ignored_component(std::string_view relative_path) {
  // Each part between slashes or backslashes is looked up where it lies, without a copy of the path:
  // terminal output asks this of every word it keeps.
  const auto& names = default_ignored_names();
  const IgnoredNameShape& shape = ignored_name_shape();
  std::string part;
  std::size_t from = 0;
  while (from <= relative_path.size()) {
    std::size_t end = relative_path.find_first_of("/\\", from);
    if (end == std::string_view::npos) end = relative_path.size();
    const std::size_t length = end - from;
    if (length > 0 && length <= shape.longest && shape.first[static_cast<unsigned char>(relative_path[from])]) {
      part.assign(relative_path.substr(from, length));
      if (names.count(part)) return true;
    }
    from = end + 1;
  }
  return false;
}

bool is_hidden_dot_path(std::string_view relative_path) {
  std::string storage;
  const std::vector<std::string_view> parts = components_of(relative_path, storage);
  bool any_dot = false;
  for (std::string_view part : parts) any_dot = any_dot || pattern_starts_with(part, ".");
  if (!any_dot) return false;

  const VisibleDotDefaults& visible = visible_dot_defaults();
  std::string rooted = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) rooted += '/';
    rooted += parts[i];
  }
  for (const std::string& prefix : visible.path_prefixes) {
    if (rooted == prefix || pattern_starts_with(rooted, prefix + "/")) return false;
  }
  std::string_view leaf = parts.back();
  if (pattern_starts_with(leaf, ".")) {
    if (visible.file_names.count(std::string(leaf))) return false;
    for (const std::string& prefix : visible.file_name_prefixes) {
      if (pattern_starts_with(leaf, prefix)) return false;
    }
  }
  return true;
}

}  // namespace quorvex::paths
