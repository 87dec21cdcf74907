#include "platform/inotify_watch_table.h"

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;

void erase_index(std::multimap<std::string, int>& by_path, const std::string& key, int wd) {
  auto [first, last] = by_path.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second == wd) {
      by_path.erase(it);
      return;
    }
  }
}

// The keys of `folder` and everything below it: the folder itself, then "folder/..." in one run.
template <class Visit>
void for_each_below(const std::multimap<std::string, int>& by_path, const fs::path& folder, Visit visit) {
  const std::string key = folder.string();
  auto [first, last] = by_path.equal_range(key);
  for (auto it = first; it != last; ++it) visit(it->first, it->second);
  const std::string prefix = !key.empty() && key.back() == '/' ? key : key + "/";
  for (auto it = by_path.lower_bound(prefix);
       it != by_path.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    visit(it->first, it->second);
  }
}

}  // namespace

void WatchTable::set(int wd, const fs::path& folder) {
  auto found = folders_.find(wd);
  if (found != folders_.end()) {
    if (found->second == folder) return;
    erase_index(by_path_, found->second.string(), wd);
    found->second = folder;
  } else {
    folders_.emplace(wd, folder);
  }
  by_path_.emplace(folder.string(), wd);
}

const fs::path* WatchTable::find(int wd) const {
  const auto found = folders_.find(wd);
  return found == folders_.end() ? nullptr : &found->second;
}

void WatchTable::erase(int wd) {
  const auto found = folders_.find(wd);
  if (found == folders_.end()) return;
  erase_index(by_path_, found->second.string(), wd);
  folders_.erase(found);
}

void WatchTable::clear() {
  folders_.clear();
  by_path_.clear();
}

std::vector<int> WatchTable::below(const fs::path& folder) const {
  std::vector<int> wds;
  for_each_below(by_path_, folder, [&](const std::string&, int wd) { wds.push_back(wd); });
  return wds;
}

void WatchTable::move(const fs::path& from, const fs::path& to) {
  const std::string from_key = from.string();
  std::vector<std::pair<std::string, int>> moved;
  for_each_below(by_path_, from, [&](const std::string& key, int wd) { moved.emplace_back(key, wd); });
  for (const auto& [key, wd] : moved) {
    // The rest of the key after `from` starts with "/" (or is empty for `from` itself).
    set(wd, fs::path(to.string() + key.substr(from_key.size())));
  }
}

std::vector<int> WatchTable::all() const {
  std::vector<int> wds;
  wds.reserve(folders_.size());
  for (const auto& [wd, folder] : folders_) wds.push_back(wd);
  return wds;
}

}  // namespace quorvex::platform
