#include "paths/path_jail.h"

#include <sys/stat.h>

#include <deque>
#include <string>
#include <system_error>

#include "paths/path_rules.h"

namespace quorvex::paths {
namespace {

constexpr int kMaxJailLinks = 40;

void push_front_components(std::deque<std::string>& pending, const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : path.relative_path()) parts.push_back(part.native());
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

}  // namespace

std::optional<std::filesystem::path> resolve_real_path(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, error);
  if (error) return std::nullopt;

  std::deque<std::string> pending;
  push_front_components(pending, absolute);
  std::filesystem::path current = "/";
  bool exists = true;  // whether `current` exists, so its children can be looked up
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (current.has_relative_path()) current = current.parent_path();
      // Back at a folder that was resolved: its children can be looked up again.
      struct stat info {};
      exists = ::lstat(current.c_str(), &info) == 0;
      continue;
    }
    std::filesystem::path next = current / part;
    struct stat info {};
    if (exists && ::lstat(next.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) {
        if (++links > kMaxJailLinks) return std::nullopt;
        const std::filesystem::path target = std::filesystem::read_symlink(next, error);
        if (error) return std::nullopt;
        if (target.is_absolute()) current = "/";
        push_front_components(pending, target);
        continue;
      }
    } else {
      exists = false;
    }
    current = std::move(next);
  }
  return current;
}

bool path_is_within(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f) {
    if (f->empty()) continue;  // a trailing separator of the folder
    while (p != path.end() && p->empty()) ++p;
    if (p == path.end() || *f != *p) return false;
    ++p;
  }
  return true;
}

std::optional<std::size_t> holding_folder(const std::vector<std::filesystem::path>& real_folders,
                                          const std::filesystem::path& real_path) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < real_folders.size(); ++i) {
    if (!path_is_within(real_folders[i], real_path)) continue;
    if (!best || real_folders[i].native().size() > real_folders[*best].native().size()) best = i;
  }
  return best;
}

bool real_location_is_within(const std::filesystem::path& root, const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return false;
  const auto real_root = resolve_real_path(normalize_path_lexically(std::filesystem::absolute(root)));
  const auto real = resolve_real_path(path);
  return real_root && real && path_is_within(*real_root, *real);
}

Result<ConfinedPath> confine_beneath(const std::filesystem::path& root, std::string_view relative_path) {
  auto relative = sanitize_relative_path(relative_path);
  if (!relative.ok()) return Err(relative.error());
  const std::filesystem::path joined = relative->empty() ? root : root / *relative;
  if (!real_location_is_within(root, std::filesystem::absolute(joined)))
    return Err(std::string(kPathEscapeError));
  return ConfinedPath{root, *relative};
}

Result<std::filesystem::path> confine_to_root(const std::filesystem::path& root,
                                              std::string_view relative_path) {
  auto confined = confine_beneath(root, relative_path);
  if (!confined.ok()) return Err(confined.error());
  return confined->joined();
}

std::optional<ConfinedPath> confine_lexically(const std::filesystem::path& root,
                                              const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path root_normal = normalize_path_lexically(std::filesystem::absolute(root, error));
  if (error) return std::nullopt;
  const std::filesystem::path normal = normalize_path_lexically(std::filesystem::absolute(path, error));
  if (error || !path_is_within(root_normal, normal)) return std::nullopt;
  std::filesystem::path relative = normal.lexically_relative(root_normal);
  if (relative == ".") relative.clear();
  return ConfinedPath{root, relative};
}

}  // namespace quorvex::paths
