#include "agent/tools/terminal/command_prechecks.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <system_error>

#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "support/files.h"
#include "support/json.h"
#include "support/text.h"
#include "support/text_split.h"
#include "terminal/command_intent.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSearchDepth = 3;
constexpr std::size_t kListedProjects = 8;
constexpr std::string_view kShellOperators = "$&();<>`|\n";

constexpr std::array<std::string_view, 18> kCargoSubcommands = {
    "build", "test", "check", "clippy",  "run", "bench",  "doc",    "tree",    "metadata",
    "fmt",   "fix",  "rustc", "rustdoc", "add", "remove", "update", "publish", "verify-project"};
constexpr std::array<std::string_view, 8> kNodeFolderOptions = {
    "-C", "-w", "--cwd", "--dir", "--prefix", "--filter", "--directory", "--workspace"};

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool has_shell_operator(std::string_view command) {
  return command.find_first_of(kShellOperators) != std::string_view::npos;
}

fs::path clean_absolute(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return paths::normalize_path_lexically(error ? path : absolute);
}

// The spawn folder and its parents, up to and including the workspace root; none when the spawn folder is
// not inside the root.
std::vector<fs::path> folders_up_to_root(const fs::path& spawn_folder, const fs::path& workspace_root) {
  const fs::path root = clean_absolute(workspace_root);
  std::vector<fs::path> folders;
  for (fs::path folder = clean_absolute(spawn_folder); paths::path_is_within(root, folder);
       folder = folder.parent_path()) {
    folders.push_back(folder);
    if (folder == root || !folder.has_relative_path()) break;
  }
  return folders;
}

bool is_regular_file_at(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The folders holding the manifest, depth first from the root down to depth 3, without hidden, "target" and
// "node_modules" folders, and without following links to folders.
void find_projects(const fs::path& folder, std::string_view manifest, std::size_t depth,
                   std::vector<fs::path>& projects) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  bool holds_manifest = false;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (starts_with(name, ".") || name == "target" || name == "node_modules") continue;
    std::error_code kind_error;
    const fs::file_status status = entry.symlink_status(kind_error);
    if (fs::is_directory(status)) {
      if (depth < kSearchDepth) find_projects(entry.path(), manifest, depth + 1, projects);
    } else if (name == manifest) {
      holds_manifest = true;
    }
  }
  if (holds_manifest) projects.push_back(folder);
}

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// The manifest walk and the project folder search; the several-projects message has "{count}" in it.
ManifestCheck search_projects(const fs::path& spawn_folder, const fs::path& workspace_root,
                              std::string_view manifest, const std::string& none_message,
                              const std::string& several_message, std::string_view hint) {
  for (const fs::path& folder : folders_up_to_root(spawn_folder, workspace_root)) {
    if (is_regular_file_at(folder / manifest)) return {};
  }
  std::vector<fs::path> projects;
  find_projects(clean_absolute(workspace_root), manifest, 0, projects);
  std::sort(projects.begin(), projects.end());
  ManifestCheck check;
  if (projects.size() == 1) {
    check.kind = ManifestCheck::Kind::RunInFolder;
    check.folder = projects.front().string();
    return check;
  }
  check.kind = ManifestCheck::Kind::Refusal;
  if (projects.empty()) {
    check.message = none_message;
    return check;
  }
  std::string list;
  for (std::size_t i = 0; i < projects.size() && i < kListedProjects; ++i) {
    list += (i ? "\n- " : "- ") + projects[i].string();
  }
  if (projects.size() > kListedProjects) {
    list += "\n\u2026 and " + std::to_string(projects.size() - kListedProjects) + " more";
  }
  check.message = replace_all(several_message, "{count}", std::to_string(projects.size())) + list;
  check.hint = std::string(hint);
  return check;
}

// The type-check command a folder offers: its package.json script, else its compiler beside a tsconfig.json.
std::optional<std::string> folder_type_check(const fs::path& folder) {
  Result<std::string> text = read_text_file(folder / "package.json");
  if (text.ok() && is_regular_file_at(folder / "package.json")) {
    Result<Json> package = parse_json(*text);
    if (package.ok() && package->is_object()) {
      auto scripts = package->find("scripts");
      if (scripts != package->end() && scripts->is_object()) {
        for (const char* name : {"typecheck", "type-check", "check"}) {
          auto script = scripts->find(name);
          if (script != scripts->end() && script->is_string() &&
              !trim_white_space(script->get<std::string>()).empty()) {
            return terminal::detect_package_manager(folder) + " run " + name;
          }
        }
      }
    }
  }
  if (is_regular_file_at(folder / "tsconfig.json")) {
    return is_regular_file_at(folder / "node_modules" / ".bin" / "tsc") ? "./node_modules/.bin/tsc --noEmit"
                                                             : "npx -p typescript tsc --noEmit";
  }
  return std::nullopt;
}

// The tsc arguments of an `npx [options] tsc ...` command, the words after "tsc" joined by single spaces;
// none when it is not one.
std::optional<std::string> npx_tsc_arguments(std::string_view command) {
  std::string_view examined = trim_white_space(command);
  const std::size_t and_and = examined.find("&&");
  if (and_and != std::string_view::npos) {
    const std::vector<std::string_view> before = command_tokens(examined.substr(0, and_and));
    const std::size_t program = program_token_index(before);
    if (program + 1 < before.size() && before[program] == "cd") {
      examined = trim_white_space(examined.substr(and_and + 2));
    }
  }
  const std::vector<std::string_view> tokens = command_tokens(examined);
  std::size_t i = program_token_index(tokens);
  if (i + 1 >= tokens.size() || tokens[i] != "npx") return std::nullopt;
  for (++i; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    if (token.front() != '-') break;
    if (token == "--package" || starts_with(token, "--package=") || token == "--" || token == "-p") {
      return std::nullopt;
    }
  }
  if (i == tokens.size() || tokens[i] != "tsc") return std::nullopt;
  return join_texts(std::span(tokens).subspan(i + 1), " ");
}

}  // namespace

std::vector<std::string_view> command_tokens(std::string_view command) {
  return terminal::split_command_words(trim_white_space(command));
}

std::size_t program_token_index(const std::vector<std::string_view>& tokens) {
  std::size_t i = 0;
  while (i < tokens.size() && tokens[i].find('=') != std::string_view::npos && tokens[i].front() != '-') ++i;
  return i;
}

ManifestCheck check_cargo_manifest(std::string_view command, const fs::path& spawn_folder,
                                   const fs::path& workspace_root) {
  if (has_shell_operator(command)) return {};
  const std::vector<std::string_view> tokens = command_tokens(command);
  std::size_t i = program_token_index(tokens);
  if (i >= tokens.size() || tokens[i] != "cargo") return {};
  ++i;
  if (i < tokens.size() && starts_with(tokens[i], "+")) ++i;
  if (i >= tokens.size() || !is_one_of(tokens[i], kCargoSubcommands)) return {};
  for (++i; i < tokens.size(); ++i) {
    if (tokens[i] == "--manifest-path" || starts_with(tokens[i], "--manifest-path=")) return {};
  }
  return search_projects(
      spawn_folder, workspace_root, "Cargo.toml",
      "No Cargo.toml exists anywhere in this workspace \u2014 there is no Rust crate to build or test. "
      "This is not a working-directory problem.",
      "No Cargo.toml at or above " + spawn_folder.string() +
          ". This workspace has {count} Rust crates \u2014 "
          "cargo discovers manifests by walking up only, so it cannot see these from the spawn folder:\n",
      "cd into one of the crate folders above (cwd persists across calls), or prefix on the same call: "
      "`cd <crate-dir> && cargo test`.");
}

ManifestCheck check_node_manifest(std::string_view command, const fs::path& spawn_folder,
                                  const fs::path& workspace_root) {
  if (has_shell_operator(command)) return {};
  const std::vector<std::string_view> tokens = command_tokens(command);
  const std::size_t i = program_token_index(tokens);
  if (i + 1 >= tokens.size()) return {};
  const std::string_view program = tokens[i];
  const std::string_view verb = tokens[i + 1];
  const bool checked =
      (program == "npm" && is_one_of(verb, std::array<std::string_view, 8>{"run", "test", "t", "tst", "start",
                                                                           "stop", "restart", "ci"})) ||
      ((program == "pnpm" || program == "yarn") &&
       is_one_of(verb, std::array<std::string_view, 5>{"run", "test", "start", "stop", "restart"})) ||
      (program == "bun" &&
       is_one_of(verb, std::array<std::string_view, 4>{"run", "start", "stop", "restart"}));
  if (!checked) return {};
  for (std::size_t j = i + 2; j < tokens.size(); ++j) {
    for (std::string_view option : kNodeFolderOptions) {
      if (tokens[j] == option || starts_with(tokens[j], std::string(option) + "=")) return {};
    }
  }
  return search_projects(
      spawn_folder, workspace_root, "package.json",
      "No package.json exists anywhere in this workspace \u2014 there is no Node project to build or test. "
      "This is not a working-directory problem.",
      "No package.json at or above " + spawn_folder.string() +
          ". This workspace has {count} Node project folders \u2014 npm/pnpm/yarn/bun discover manifests by "
          "walking up only, so they cannot see these from the spawn folder:\n",
      "cd into one of the project folders above (cwd persists across calls), or prefix on the same call: "
      "`cd <project-dir> && npm run build`.");
}

VerifyResolution resolve_verify_command(std::string_view command, const fs::path& spawn_folder,
                                        const fs::path& workspace_root) {
  if (terminal::classify_terminal_intent(command) != terminal::TerminalIntent::verify_project) return {};
  const std::optional<std::string> tsc_arguments = npx_tsc_arguments(command);
  if (!tsc_arguments) return {};

  VerifyResolution resolution;
  for (const fs::path& folder : folders_up_to_root(spawn_folder, workspace_root)) {
    std::optional<std::string> found = folder_type_check(folder);
    if (!found) continue;
    resolution.kind = VerifyResolution::Kind::Resolved;
    resolution.command = *found;
    resolution.folder = folder.string();
    if (found->find(" run ") == std::string::npos) {
      const std::string kept = join_texts(verify_command_words(*tsc_arguments), " ");
      if (!kept.empty()) resolution.command += " " + kept;
    }
    return resolution;
  }
  resolution.kind = VerifyResolution::Kind::NoTarget;
  resolution.message =
      "No TypeScript type-check target found. There is no `tsconfig.json` and no `typecheck`/`type-check`/"
      "`check` script in `package.json` at or above " +
      spawn_folder.string() + ".";
  return resolution;
}

TestPathCheck check_node_command_args(std::string_view command, const fs::path& spawn_folder) {
  const std::vector<std::string_view> tokens = command_tokens(command);
  const std::size_t i = program_token_index(tokens);
  if (i + 1 >= tokens.size() || tokens[i] != "node" || tokens[i + 1] != "--test") return {};
  std::vector<std::string_view> test_paths;
  for (std::size_t j = i + 2; j < tokens.size(); ++j) {
    if (tokens[j].front() != '-') test_paths.push_back(tokens[j]);
  }
  if (test_paths.size() != 1) return {};
  const std::string_view path = test_paths.front();
  if (path.find_first_of("*?[\"'") != std::string_view::npos) return {};
  const fs::path resolved = fs::path(path).is_absolute() ? fs::path(path) : spawn_folder / path;
  std::error_code error;
  (void)fs::status(resolved, error);
  if (!error) return {};
  return {true, std::string(path), resolved.string()};
}

std::string missing_test_path_message(const TestPathCheck& check) {
  return "The test path `" + check.path + "` does not exist (resolved: " + check.resolved +
         "). This is not a working-directory problem \u2014 the spawn folder is correct.";
}

std::string_view cannot_complete_reason_text(CannotCompleteReason reason) {
  switch (reason) {
    case CannotCompleteReason::UnresolvedCdPrefix: return "unresolved_cd_prefix";
    case CannotCompleteReason::NoVerifyTarget: return "no_verify_target";
    case CannotCompleteReason::NoCargoManifest: return "no_cargo_manifest";
    case CannotCompleteReason::NoNodeManifest: return "no_node_manifest";
    case CannotCompleteReason::MissingTestPath: return "missing_test_path";
  }
  return "unresolved_cd_prefix";
}

terminal::TerminalEvent cannot_complete_outcome(CannotCompleteReason reason, std::string_view command,
                                                const fs::path& spawn_folder) {
  terminal::TerminalEvent outcome;
  outcome.status = "cannot_complete";
  outcome.reason = std::string(cannot_complete_reason_text(reason));
  outcome.command = std::string(command);
  outcome.cwd = to_valid_utf8(spawn_folder.native());
  outcome.intent = reason == CannotCompleteReason::NoVerifyTarget
                       ? "verify_project"
                       : std::string(terminal::intent_text(terminal::classify_terminal_intent(command)));
  outcome.stdin_policy = "closed";
  outcome.spawn_modality = "pipe_finite";
  return outcome;
}

}  // namespace quorvex::tools
