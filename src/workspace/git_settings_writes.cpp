#include "workspace/git_settings_writes.h"

#include <system_error>
#include <vector>

#include "workspace/git_code_paths.h"

namespace quorvex::workspace {
namespace {

namespace fs = std::filesystem;

bool is_at_or_beneath(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f) {
    if (f->empty()) continue;
    if (p == path.end() || *p != *f) return false;
    ++p;
  }
  return true;
}

bool lies_in_any(const fs::path& path, const std::vector<fs::path>& listed) {
  for (const fs::path& entry : listed) {
    if (is_at_or_beneath(path, entry.lexically_normal())) return true;
  }
  return false;
}

bool holds_repository(const fs::path& folder) {
  std::error_code error;
  return fs::exists(fs::symlink_status(folder / ".git", error)) || is_git_folder(folder);
}

// Whether the file is the folder's entry of that name or lies beneath it.
bool is_entry_of(const fs::path& file, const fs::path& folder, const char* name) {
  return is_at_or_beneath(file, folder / name);
}

// Whether the write of `file` is a piece of a git folder in the making in `folder`: the piece its
// shape still lacks (a `HEAD`, a `commondir`, the first file of its object or reference folder), or
// settings or a hook beside a `HEAD` (or a `HEAD` beside them). A repository put together a file at a
// time would otherwise have its settings written while it was not one yet, and git would run them
// once its last piece came (a bare repository the user later pushes to or runs `git diff` in).
bool makes_git_folder(const fs::path& folder, const fs::path& file) {
  std::error_code error;
  const auto holds = [&](const char* name) { return is_entry_of(file, folder, name) || fs::exists(folder / name, error); };
  const bool piece = is_entry_of(file, folder, "HEAD") || is_entry_of(file, folder, "commondir") ||
                     is_entry_of(file, folder, "objects") || is_entry_of(file, folder, "refs") ||
                     is_entry_of(file, folder, "config") || is_entry_of(file, folder, "config.worktree") ||
                     is_entry_of(file, folder, "hooks") || is_entry_of(file, folder, "info");
  if (!piece || !holds("HEAD")) return false;
  if (holds("commondir") || (holds("objects") && holds("refs"))) return true;
  return holds("config") || holds("config.worktree") || holds("hooks") || holds("info");
}

std::string refusal(std::string_view named) {
  return std::string(named) +
         " is a file git reads as settings or runs as a hook (a repository's configuration or hooks, or a file "
         "they name), which your own git would later run. The AI tools and remote devices do not write it; "
         "change it yourself if it should change.";
}

}  // namespace

std::optional<std::string> git_settings_write_refusal(const fs::path& root, const fs::path& path,
                                                      std::string_view content, std::string_view named,
                                                      const fs::path& home) {
  return git_settings_write_refusal(root, path, content, named, git_user_files(home));
}

std::optional<std::string> git_settings_write_refusal(const fs::path& root, const fs::path& path,
                                                      std::string_view content, std::string_view named,
                                                      const GitUserFiles& user) {
  std::error_code error;
  fs::path normal_root = fs::weakly_canonical(root, error);
  if (error) normal_root = root.lexically_normal();
  fs::path normal = fs::weakly_canonical(path, error);
  if (error) normal = path.lexically_normal();
  const fs::path below = normal.lexically_relative(normal_root);
  for (const fs::path& part : below) {
    if (part == ".git") return refusal(named);
  }
  // Each folder from the file's own up to the bound folder: a git folder of any name holds nothing the
  // tools write; a repository's configuration may name files (includes, a hooks folder) anywhere in it.
  std::vector<fs::path> folders;
  for (fs::path folder = normal.parent_path(); is_at_or_beneath(folder, normal_root); folder = folder.parent_path()) {
    folders.push_back(folder);
    if (folder == normal_root || folder == folder.parent_path()) break;
  }
  for (const fs::path& folder : folders) {
    if (is_git_folder(folder) || makes_git_folder(folder, normal)) return refusal(named);
  }
  const auto named_by = [&](const GitCodePaths& code) {
    return lies_in_any(normal, code.files) || lies_in_any(normal, code.missing_folders) ||
           lies_in_any(normal, code.missing_files) || lies_in_any(normal, code.programs);
  };
  // The user's own configuration (its files, when the bound folder holds the home folder), and what
  // it names relative to a repository, in every folder, a repository's or not: the user's git runs it
  // once a repository is made there.
  const GitCodePaths own = repository_code_paths(fs::path(), user);
  if (lies_in_any(normal, own.files) || lies_in_any(normal, own.missing_files) || lies_in_any(normal, own.programs)) {
    return refusal(named);
  }
  for (const fs::path& tree_name : own.tree_names) {
    if (lies_in_tree_name(normal, tree_name)) return refusal(named);
  }
  for (const fs::path& folder : folders) {
    if (holds_repository(folder) && named_by(repository_code_paths(folder, user))) return refusal(named);
  }
  // The repository around the bound folder, which the user's git finds from inside it.
  if (auto around = enclosing_repository(normal_root); around && named_by(repository_code_paths(*around, user))) {
    return refusal(named);
  }
  if (normal.filename() == ".gitmodules" && !read_git_config_paths(content).update_commands.empty()) {
    return refusal(named);
  }
  return std::nullopt;
}

}  // namespace quorvex::workspace
