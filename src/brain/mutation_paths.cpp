#include "brain/mutation_paths.h"

#include "brain/mutation_ledger.h"
#include "paths/path_forms.h"
#include "paths/path_jail.h"

namespace quorvex::brain {

std::string mutation_path_outside_workspace_error() { return "mutation file path is outside the workspace"; }

Result<std::filesystem::path> resolve_ledger_path_in_workspace(const std::filesystem::path& workspace_root,
                                                               std::string_view ledger_path) {
  // Ledger paths are workspace-relative with a leading slash ("/src/a.ts").
  std::string relative = paths::rooted_path_form_merging_slash_pairs(ledger_path);
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  // The root itself is no file to restore.
  const std::string normal = std::filesystem::path(relative).lexically_normal().string();
  if (normal.empty() || normal == "." || normal == "./") return Err(mutation_path_outside_workspace_error());
  auto confined = paths::confine_to_root(workspace_root, relative);
  if (!confined.ok()) return Err(mutation_path_outside_workspace_error());
  return confined;
}

}  // namespace quorvex::brain
