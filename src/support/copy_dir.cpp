#include "support/copy_dir.h"

#include <system_error>

namespace quorvex::support {

namespace fs = std::filesystem;

Status copy_dir_recursive(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return Err(ec.message());
  fs::directory_iterator it(source, ec);
  if (ec) return Err(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const fs::path destination = target / entry.path().filename();
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) return Err(ec.message());
    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      Status copied = copy_dir_recursive(entry.path(), destination);
      if (!copied.ok()) return copied;
      continue;
    }
    fs::copy_file(entry.path(), destination, fs::copy_options::overwrite_existing, ec);
    if (ec) return Err(ec.message());
  }
  if (ec) return Err(ec.message());
  return {};
}

}  // namespace quorvex::support
