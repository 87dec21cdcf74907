#include "workspace/ignore_aware_walk.h"

#include "paths/path_rules.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

fs::file_type listed_entry_type(const fs::directory_entry& entry, std::error_code& error) {
  if (entry.is_symlink(error)) return fs::file_type::symlink;
  if (!error && entry.is_directory(error)) return fs::file_type::directory;
  if (!error && entry.is_regular_file(error)) return fs::file_type::regular;
  if (error) return fs::file_type::none;
  return entry.symlink_status(error).type();
}

Status walk_ignore_aware(const fs::path& folder, std::string_view prefix, WorkspaceIgnore& ignore,
                         const IgnoreWalkVisitor& visit, WalkFailureText failure_text) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return Err(failure_text(error, folder));
  // One buffer for the relative paths of this folder's entries.
  std::string relative;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return Err(failure_text(error, folder));
    const fs::directory_entry& entry = *it;
    const std::string& full = entry.path().native();
    const std::string_view name = std::string_view(full).substr(full.rfind('/') + 1);
    relative.assign(prefix);
    if (!relative.empty()) relative += '/';
    relative += name;
    const fs::file_type type = listed_entry_type(entry, error);
    if (error) return Err(failure_text(error, entry.path()));
    const bool is_folder = type == fs::file_type::directory;
    if (is_ignored_walk_entry(ignore, relative, name, is_folder)) continue;
    auto step = visit(IgnoreWalkEntry{entry.path(), relative, name, type});
    if (!step.ok()) return Err(step);
    if (*step != WalkStep::kDescend || !is_folder) continue;
    const std::size_t levels = ignore.levels.size();
    // The ignore tests read a "\" in a path as "/"; a level's folder is spelled so too.
    if (relative.find('\\') == std::string::npos) {
      add_gitignore_dir(ignore, entry.path(), relative);
    } else {
      add_gitignore_dir(ignore, entry.path(), paths::forward_slashes(relative));
    }
    Status inside = walk_ignore_aware(entry.path(), relative, ignore, visit, failure_text);
    ignore.levels.resize(levels);
    if (!inside.ok()) return inside;
  }
  if (error) return Err(failure_text(error, folder));
  return {};
}

}  // namespace quorvex::workspace
