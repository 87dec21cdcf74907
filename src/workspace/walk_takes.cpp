#include "workspace/walk_takes.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quorvex::workspace {
namespace fs = std::filesystem;

WalkTakes::WalkTakes(std::size_t threads) : threads_(std::max<std::size_t>(threads, 1)) {}

WalkTakes::FolderTakes& WalkTakes::takes_of(const IgnoreWalkEntry& entry, std::size_t thread) {
  // The folder's relative path: the entry's without "/" and its name.
  const std::size_t cut = entry.relative.size() - entry.name.size();
  const std::string_view folder = entry.relative.substr(0, cut == 0 ? 0 : cut - 1);
  // One folder's entries come one after the other from one thread; a folder met again gets more takes.
  std::vector<FolderTakes>& folders = threads_[thread].folders;
  if (folders.empty() || folders.back().folder != folder) folders.push_back(FolderTakes{std::string(folder), {}, {}});
  return folders.back();
}

void WalkTakes::take_file(const IgnoreWalkEntry& entry, std::size_t thread) {
  takes_of(entry, thread).files.push_back(entry.path.native());
}

void WalkTakes::take_folder(const IgnoreWalkEntry& entry, std::size_t thread) {
  takes_of(entry, thread).folders.emplace_back(entry.name);
}

namespace {

struct FolderItem {
  std::string_view name;
  std::string* file = nullptr;  // none for a folder
};

std::string_view taken_file_name(const std::string& text) {
  return std::string_view(text).substr(text.rfind('/') + 1);
}

}  // namespace

std::vector<std::string> WalkTakes::files_in_walk_order(std::string_view prefix) {
  std::size_t count = 0;
  std::unordered_map<std::string_view, std::vector<FolderTakes*>> by_folder;
  for (ThreadTakes& thread : threads_) {
    for (FolderTakes& takes : thread.folders) {
      count += takes.files.size();
      by_folder[takes.folder].push_back(&takes);
    }
  }
  std::vector<std::string> files;
  files.reserve(count);
  std::vector<FolderItem> items;
  // Depth first, each folder's entries by name; `folder` is relative to the root.
  const auto add_folder = [&](const auto& self, const std::string& folder) -> void {
    const auto found = by_folder.find(folder);
    if (found == by_folder.end()) return;  // nothing taken there
    const std::size_t first = items.size();  // `items` holds the items of the folders above from 0 to `first`
    for (FolderTakes* takes : found->second) {
      for (std::string& file : takes->files) items.push_back({taken_file_name(file), &file});
      for (const std::string& name : takes->folders) items.push_back({name, nullptr});
    }
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.end(),
              [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
    for (std::size_t at = first; at < items.size(); ++at) {
      const FolderItem item = items[at];
      if (item.file) {
        files.push_back(std::move(*item.file));
        continue;
      }
      self(self, folder.empty() ? std::string(item.name) : folder + "/" + std::string(item.name));
    }
    items.resize(first);
  };
  add_folder(add_folder, std::string(prefix));
  return files;
}

}  // namespace quorvex::workspace
