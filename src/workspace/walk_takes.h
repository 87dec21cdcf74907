#pragma once
// What a walk on several threads took (parallel_ignore_walk.h), kept per folder
// as it arrives and put in walk order at the end: each folder's entries sorted
// by name, and the folders' files joined depth first. That is walk_order_before's
// order, reached with short sorts of names instead of one sort of whole paths.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/ignore_aware_walk.h"

namespace quorvex::workspace {

class WalkTakes {
 public:
  explicit WalkTakes(std::size_t threads);

  // From the visitor on the walk's thread `thread`: a file it keeps, a folder it enters.
  void take_file(const IgnoreWalkEntry& entry, std::size_t thread);
  void take_folder(const IgnoreWalkEntry& entry, std::size_t thread);

  // Every file taken, in walk order, for a walk that started in the folder `prefix`
  // (relative to the root, "" for the root).
  // The files' paths are the walk's texts (the walked folder's path joined with the names).
  std::vector<std::string> files_in_walk_order(std::string_view prefix);

 private:
  struct FolderTakes {
    std::string folder;  // relative to the root
    std::vector<std::string> files;  // native paths
    std::vector<std::string> folders;  // names
  };
  // Each thread's takes, in the order it listed its folders, on its own cache line.
  struct alignas(64) ThreadTakes {
    std::vector<FolderTakes> folders;
  };

  FolderTakes& takes_of(const IgnoreWalkEntry& entry, std::size_t thread);

  std::vector<ThreadTakes> threads_;
};

}  // namespace quorvex::workspace
