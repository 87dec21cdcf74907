#pragma once
// The folders an inotify instance watches: watch descriptor to folder, with the folders also kept in
// path order so that a folder and everything below it are found (and moved or dropped) without
// looking at the other watches.

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex::platform {

class WatchTable {
 public:
  // Records `wd` as watching `folder` (a watch seen again, after its folder moved, takes the new path).
  void set(int wd, const std::filesystem::path& folder);
  // The folder of `wd`, or null.
  const std::filesystem::path* find(int wd) const;
  void erase(int wd);
  void clear();

  // The watches of `folder` and of every folder below it.
  std::vector<int> below(const std::filesystem::path& folder) const;
  // Gives the watches of `from` and of every folder below it the same places under `to`.
  void move(const std::filesystem::path& from, const std::filesystem::path& to);

  std::vector<int> all() const;
  std::size_t size() const { return folders_.size(); }

 private:
  std::unordered_map<int, std::filesystem::path> folders_;
  std::multimap<std::string, int> by_path_;  // folder as text -> watch; one folder can hold two for a moment
};

}  // namespace quorvex::platform
