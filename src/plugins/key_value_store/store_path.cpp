#include "plugins/key_value_store/store_path.h"

#include <string>

namespace quorvex::plugins::store {
namespace fs = std::filesystem;

namespace {

bool is_within(const fs::path& candidate, const fs::path& root) {
  auto c = candidate.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (c == candidate.end() || *c != *r) return false;
  }
  return true;
}

}  // namespace

Result<fs::path> resolve_store_path(const fs::path& root, std::string_view name) {
  const std::string shown(name);
  auto refuse = [&](std::string_view why) -> Result<fs::path> {
    return Err("invalid store path \"" + shown + "\": " + std::string(why));
  };
  if (name.empty()) return refuse("the path is empty");
  if (name.find('\0') != std::string_view::npos) return refuse("the path contains a NUL character");
  const fs::path relative(name);
  if (relative.is_absolute() || relative.has_root_path()) {
    return refuse("the path must be relative to the application data folder");
  }
  if (name.back() == '/') return refuse("the path names a folder");
  for (const auto& part : relative) {
    if (part == "..") return refuse("the path must not leave the application data folder");
  }
  const fs::path file = (root / relative).lexically_normal();
  if (file.filename().empty() || file.filename() == ".") return refuse("the path names a folder");

  // Symbolic links inside the folder must not lead outside it either.
  std::error_code error;
  const fs::path real_root = fs::weakly_canonical(root, error);
  if (error) return Err("could not resolve the application data folder: " + error.message());
  const fs::path real_file = fs::weakly_canonical(file, error);
  if (error) return Err("could not resolve the store path \"" + shown + "\": " + error.message());
  if (!is_within(real_file, real_root)) return refuse("the path must not leave the application data folder");
  return file;
}

}  // namespace quorvex::plugins::store
