#include "terminal/session_jail.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace quorvex::terminal {

namespace fs = std::filesystem;

std::vector<SharedWritable> shared_writable_folders(const fs::path& home) {
  std::vector<SharedWritable> folders{{fs::path(kJailTemporaryFolder), false}};
  if (home.empty()) return folders;
  for (std::string_view cache : kPackageCacheFolders) folders.push_back({home / cache, false});
  for (std::string_view lock : kPackageCacheFiles) folders.push_back({home / lock, true});
  return folders;
}

platform::FileConfinement session_confinement(const SessionJail& jail, const platform::FileConfinement& own) {
  platform::FileConfinement files = own;
  for (const SharedWritable& shared : jail.shared_writable) {
    std::error_code error;
    if (!fs::exists(shared.path, error) && fs::is_directory(shared.path.parent_path(), error)) {
      if (shared.is_file) {
        std::ofstream(shared.path).flush();
      } else {
        fs::create_directory(shared.path, error);
      }
    }
    files.writable.push_back(shared.path);
  }
  // A folder of the app's own that holds one of the command's folders stays readable: hiding it would
  // hide the command's folder with it.
  auto holds_own_folder = [&](const fs::path& hidden) {
    const fs::path outer = fs::weakly_canonical(hidden);
    for (const auto* list : {&own.writable, &own.read_only}) {
      for (const fs::path& folder : *list) {
        const fs::path inner = fs::weakly_canonical(folder);
        auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
        if (o == outer.end()) return true;
      }
    }
    return false;
  };
  for (const fs::path& hidden : jail.always_hidden) {
    if (!holds_own_folder(hidden)) files.hidden.push_back(hidden);
  }
  return files;
}

}  // namespace quorvex::terminal
