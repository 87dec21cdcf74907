#include "brain/mutation_paths.h"

#include <system_error>

#include "brain/mutation_ledger.h"

namespace quorvex::brain {
namespace {

// True when `path` is `root` or below it; both are absolute and normal.
bool is_within(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator of the root
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

}  // namespace

std::string mutation_path_outside_workspace_error() { return "mutation file path is outside the workspace"; }

Result<std::filesystem::path> resolve_ledger_path_in_workspace(const std::filesystem::path& workspace_root,
                                                               std::string_view ledger_path) {
  const std::string normal = normalize_ledger_path(ledger_path);
  if (normal.find('\0') != std::string::npos) return Err(mutation_path_outside_workspace_error());

  std::filesystem::path relative;
  std::size_t start = 1;  // past the leading slash
  while (start <= normal.size()) {
    std::size_t end = normal.find('/', start);
    if (end == std::string::npos) end = normal.size();
    std::string_view segment(normal.data() + start, end - start);
    if (segment == "..") return Err(mutation_path_outside_workspace_error());
    if (!segment.empty() && segment != ".") relative /= std::string(segment);
    start = end + 1;
  }
  if (relative.empty()) return Err(mutation_path_outside_workspace_error());

  std::error_code error;
  const std::filesystem::path root = std::filesystem::weakly_canonical(std::filesystem::absolute(workspace_root), error);
  if (error) return Err(error.message());
  const std::filesystem::path target = root / relative;
  // Follows every symbolic link along the existing part of the path, the file itself included.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
  if (error) return Err(error.message());
  // A dangling link at the end is left in place by weakly_canonical, yet a write would
  // create its target; follow such links by hand (a bounded number of hops).
  for (int hops = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, error)); ++hops) {
    if (hops == 40) return Err(mutation_path_outside_workspace_error());
    std::filesystem::path link = std::filesystem::read_symlink(resolved, error);
    if (error) return Err(error.message());
    resolved = std::filesystem::weakly_canonical(resolved.parent_path() / link, error);
    if (error) return Err(error.message());
  }
  if (!is_within(root, resolved) || resolved == root) return Err(mutation_path_outside_workspace_error());
  return target;
}

}  // namespace quorvex::brain
