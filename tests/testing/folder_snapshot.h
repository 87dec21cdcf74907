#pragma once
// What a folder tree holds, to show that a process changed nothing in it:
// every entry under the root with its kind, modification time (in
// nanoseconds), size and, for files, content; for links, their target.
// Folders count too, so a file made and removed again still shows.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/file_text.h"

namespace quorvex::testing {

using FolderSnapshot = std::map<std::string, std::string>;  // relative path → description

inline std::string entry_description(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "gone";
  std::string text = "mode " + std::to_string(info.st_mode) + ", mtime " +
                     std::to_string(static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL +
                                    info.st_mtim.tv_nsec) +
                     ", size " + std::to_string(static_cast<long long>(info.st_size));
  if (S_ISREG(info.st_mode)) text += ", content " + read_text(path);
  if (S_ISLNK(info.st_mode)) text += ", target " + std::filesystem::read_symlink(path).string();
  return text;
}

inline FolderSnapshot snapshot_folder(const std::filesystem::path& root) {
  FolderSnapshot snapshot;
  snapshot["."] = entry_description(root);
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    snapshot[std::filesystem::relative(it->path(), root).string()] = entry_description(it->path());
  }
  return snapshot;
}

// The entries that differ, one line each; empty when the snapshots agree.
inline std::string snapshot_changes(const FolderSnapshot& before, const FolderSnapshot& after) {
  std::string changes;
  for (const auto& [path, was] : before) {
    auto now = after.find(path);
    if (now == after.end()) {
      changes += "removed " + path + "\n";
    } else if (now->second != was) {
      changes += "changed " + path + ": " + was.substr(0, 200) + " → " + now->second.substr(0, 200) + "\n";
    }
  }
  for (const auto& [path, is] : after) {
    if (!before.contains(path)) changes += "added " + path + "\n";
  }
  return changes;
}

}  // namespace quorvex::testing
