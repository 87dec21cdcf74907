#include "terminal/session_jail.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "support/os_error.h"

namespace quorvex::terminal {

namespace fs = std::filesystem;

std::vector<JailWritable> jail_writable_folders(const fs::path& home) {
  std::vector<JailWritable> folders{{fs::path(kJailTemporaryFolder), false, JailShare::chat}};
  if (home.empty()) return folders;
  for (std::string_view cache : kPackageCacheFolders) folders.push_back({home / cache, false, JailShare::chat});
  for (std::string_view lock : kPackageCacheFiles) folders.push_back({home / lock, true, JailShare::chat});
  return folders;
}

namespace {

// Makes the missing file or folder when the folder that would hold it exists.
void make_when_missing(const fs::path& path, bool is_file) {
  std::error_code error;
  if (fs::exists(path, error) || !fs::is_directory(path.parent_path(), error)) return;
  if (is_file) {
    std::ofstream(path).flush();
  } else {
    fs::create_directory(path, error);
  }
}

// The chat's own copy of `writable`: its path beneath the chat's folder, made when missing.
Result<platform::Substitute> chat_substitute(const fs::path& chat_folder, const JailWritable& writable) {
  const fs::path source = chat_folder / writable.path.relative_path();
  std::error_code error;
  fs::create_directories(writable.is_file ? source.parent_path() : source, error);
  if (error) return os_err(error.value());
  if (writable.is_file && !fs::exists(source, error)) {
    std::ofstream made(source);
    if (!made) return os_err(errno != 0 ? errno : EIO);
  }
  return platform::Substitute{writable.path, source};
}

}  // namespace

Result<platform::FileConfinement> session_confinement(const SessionJail& jail, const platform::FileConfinement& own,
                                                      const std::optional<fs::path>& chat_folder) {
  platform::FileConfinement files = own;
  for (const JailWritable& writable : jail.writable) {
    make_when_missing(writable.path, writable.is_file);
    if (writable.share == JailShare::shared || !chat_folder) {
      files.writable.push_back(writable.path);
      continue;
    }
    std::error_code error;
    if (!fs::exists(writable.path, error)) continue;  // nothing there to stand in for
    auto substitute = chat_substitute(*chat_folder, writable);
    if (!substitute.ok()) return Err(substitute.error());
    files.substitutes.push_back(std::move(substitute).value());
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
