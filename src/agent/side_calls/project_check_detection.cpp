#include "agent/side_calls/project_check_detection.h"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>

#include "paths/file_text.h"
#include "paths/path_forms.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 5> kMarkers = {"package.json", "Cargo.toml", "go.mod", "pyproject.toml",
                                                      "requirements.txt"};

int marker_priority(std::string_view marker) {
  if (marker == "package.json") return 4;
  if (marker == "Cargo.toml") return 3;
  if (marker == "go.mod") return 2;
  return 1;
}

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

fs::path folder_of(const fs::path& root, std::string_view dir) { return dir.empty() ? root : root / dir; }

bool any_file_of(const fs::path& folder, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return is_file(folder / name); });
}

// The candidates that hold at least one entry path, ranked (stable): deeper first, then, when asked,
// higher marker priority.
std::vector<ProjectCandidate> ranked_candidates(const fs::path& root, const std::vector<std::string>& entry_paths,
                                                bool package_json_only, bool by_marker) {
  std::vector<ProjectCandidate> kept;
  if (entry_paths.empty()) return kept;
  for (ProjectCandidate& candidate : find_project_candidates(root, entry_paths)) {
    if (package_json_only && candidate.marker != "package.json") continue;
    const bool holds_entry = std::any_of(entry_paths.begin(), entry_paths.end(), [&](const std::string& path) {
      return path_is_within(path, candidate.dir);
    });
    if (holds_entry) kept.push_back(std::move(candidate));
  }
  std::stable_sort(kept.begin(), kept.end(), [&](const ProjectCandidate& a, const ProjectCandidate& b) {
    const std::size_t depth_a = path_depth(a.dir);
    const std::size_t depth_b = path_depth(b.dir);
    if (depth_a != depth_b) return depth_a > depth_b;
    return by_marker && marker_priority(a.marker) > marker_priority(b.marker);
  });
  return kept;
}

std::optional<Json> read_package_json(const fs::path& folder) {
  Result<std::string> text = paths::read_utf8_file(folder / "package.json");
  if (!text.ok()) return std::nullopt;
  Result<Json> parsed = parse_json(*text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(*parsed);
}

bool has_script(const Json& package, std::string_view name) {
  if (!package.is_object()) return false;
  auto scripts = package.find("scripts");
  if (scripts == package.end() || !scripts->is_object()) return false;
  auto script = scripts->find(std::string(name));
  return script != scripts->end() && script->is_string() &&
         !trim_white_space(script->get_ref<const std::string&>()).empty();
}

ProjectCheckCommand command_for(const fs::path& root, const ProjectCandidate& candidate, std::string kind,
                                std::string command, std::string label) {
  return ProjectCheckCommand{std::move(kind), folder_of(root, candidate.dir),
                             candidate.dir.empty() ? "." : candidate.dir, std::move(command), std::move(label)};
}

// "npx <tool> <verb>" under npm, "<manager> exec <tool> <verb>" under the others.
std::string tool_command(std::string_view manager, std::string_view tool_and_verb) {
  if (manager == "npm") return "npx " + std::string(tool_and_verb);
  return std::string(manager) + " exec " + std::string(tool_and_verb);
}

std::optional<ProjectCheckCommand> node_build_command(const fs::path& root, const ProjectCandidate& candidate) {
  const fs::path folder = folder_of(root, candidate.dir);
  std::optional<Json> package = read_package_json(folder);
  if (!package) return std::nullopt;
  const bool build_script = has_script(*package, "build");
  const bool vite = has_vite_config(folder);
  const bool next = has_next_config(folder);
  if (!build_script && !vite && !next) return std::nullopt;
  if (!is_folder(folder / "node_modules")) return std::nullopt;
  const std::string manager = detect_package_manager(root, candidate.dir);
  const std::string run_build = manager + " run build";
  if (vite) {
    if (build_script) return command_for(root, candidate, "vite", package_script_command(manager, "build"), run_build);
    return command_for(root, candidate, "vite", tool_command(manager, "vite build"), "vite build");
  }
  if (next) {
    if (build_script) return command_for(root, candidate, "next", package_script_command(manager, "build"), run_build);
    return command_for(root, candidate, "next", tool_command(manager, "next build"), "next build");
  }
  return command_for(root, candidate, "node", package_script_command(manager, "build"), run_build);
}

}  // namespace

std::string parent_dir_of(std::string_view path) {
  const std::string normal = paths::relative_path_form(path);
  const std::size_t slash = normal.rfind('/');
  return slash == std::string::npos ? "" : normal.substr(0, slash);
}

std::size_t path_depth(std::string_view path) {
  const std::string normal = paths::relative_path_form(path);
  std::size_t depth = 0;
  std::size_t start = 0;
  while (start <= normal.size()) {
    std::size_t end = normal.find('/', start);
    if (end == std::string::npos) end = normal.size();
    if (end > start) ++depth;
    start = end + 1;
  }
  return depth;
}

bool path_is_within(std::string_view path, std::string_view folder) {
  const std::string normal_path = paths::relative_path_form(path);
  const std::string normal_folder = paths::relative_path_form(folder);
  if (normal_folder.empty() || normal_path == normal_folder) return true;
  return normal_path.size() > normal_folder.size() && normal_path.starts_with(normal_folder) &&
         normal_path[normal_folder.size()] == '/';
}

const records::RecordDescription<ChangedFileEntry>& describe(records::Tag<ChangedFileEntry>) {
  static const auto description =
      records::RecordDescription<ChangedFileEntry>("ChangedFileEntry").defaulted("path", &ChangedFileEntry::path);
  return description;
}

std::vector<std::string> collect_entry_paths(const std::vector<ChangedFileEntry>& entries) {
  std::vector<std::string> paths;
  std::set<std::string> seen;
  for (const ChangedFileEntry& entry : entries) {
    std::string path = trimmed(entry.path);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || !seen.insert(ascii_lower(path)).second) continue;
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<ProjectCandidate> find_project_candidates(const fs::path& root,
                                                      const std::vector<std::string>& entry_paths) {
  std::vector<std::string> starts;
  for (const std::string& path : entry_paths) starts.push_back(parent_dir_of(path));
  if (entry_paths.empty()) starts.push_back("");
  std::vector<ProjectCandidate> candidates;
  std::set<std::string> examined;
  for (const std::string& start : starts) {
    std::string dir = start;
    while (true) {
      if (examined.insert(dir).second) {
        const fs::path folder = folder_of(root, dir);
        for (std::string_view marker : kMarkers) {
          if (is_file(folder / marker)) {
            candidates.push_back({dir, std::string(marker)});
            break;
          }
        }
      }
      if (dir.empty()) break;
      dir = parent_dir_of(dir);
    }
  }
  return candidates;
}

std::string detect_package_manager(const fs::path& root, std::string_view relative_folder) {
  const fs::path folder = folder_of(root, relative_folder);
  if (is_file(folder / "pnpm-lock.yaml")) return "pnpm";
  if (is_file(folder / "yarn.lock")) return "yarn";
  if (is_file(folder / "bun.lockb") || is_file(folder / "bun.lock")) return "bun";
  return "npm";
}

std::string package_script_command(std::string_view manager, std::string_view script) {
  return std::string(manager) + " run " + std::string(script);
}

bool has_vite_config(const fs::path& folder) {
  return any_file_of(folder, {"vite.config.js", "vite.config.ts", "vite.config.mjs", "vite.config.cjs"});
}

bool has_next_config(const fs::path& folder) {
  return any_file_of(folder, {"next.config.js", "next.config.ts", "next.config.mjs", "next.config.cjs"});
}

std::optional<ProjectCheckCommand> detect_build_command(const fs::path& root,
                                                        const std::vector<std::string>& entry_paths) {
  const std::vector<ProjectCandidate> candidates = ranked_candidates(root, entry_paths, false, true);
  if (candidates.empty()) return std::nullopt;
  const ProjectCandidate& top = candidates.front();
  if (top.marker == "go.mod") return command_for(root, top, "go", "go build ./...", "go build");
  if (top.marker == "Cargo.toml") return command_for(root, top, "rust", "cargo check", "cargo check");
  if (top.marker == "package.json") return node_build_command(root, top);
  return command_for(root, top, "python", "python3 -m compileall -q .", "python compileall");
}

std::optional<ProjectCheckCommand> detect_preview_command(const fs::path& root,
                                                          const std::vector<std::string>& entry_paths) {
  const std::vector<ProjectCandidate> candidates = ranked_candidates(root, entry_paths, true, false);
  if (candidates.empty()) return std::nullopt;
  const ProjectCandidate& top = candidates.front();
  const fs::path folder = folder_of(root, top.dir);
  if (!is_folder(folder / "node_modules")) return std::nullopt;
  const bool vite = has_vite_config(folder);
  if (!vite && !has_next_config(folder)) return std::nullopt;
  const std::string kind = vite ? "vite" : "next";
  const std::string manager = detect_package_manager(root, top.dir);
  std::optional<Json> package = read_package_json(folder);
  if (!package) return std::nullopt;
  std::string command;
  if (has_script(*package, "preview")) {
    command = package_script_command(manager, "preview");
  } else if (has_script(*package, "dev")) {
    command = package_script_command(manager, "dev");
  } else {
    command = tool_command(manager, vite ? "vite preview" : "next start");
  }
  return command_for(root, top, kind, std::move(command), vite ? "vite preview" : "next start");
}

}  // namespace quorvex::tools
