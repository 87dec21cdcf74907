#pragma once
// What a file-system watcher reports about a watched folder tree, as the tree's change handler
// receives it.

#include <filesystem>
#include <vector>

namespace quorvex {

enum class FsEventKind {
  kCreate,  // a file or folder appeared
  kRemove,  // a file or folder went away
  kModify,  // its contents or metadata changed
  kRename,  // it moved: paths holds the old and the new path when both lie in the tree, else the one that does
  kRescan,  // events were lost (queue overflow, watch limit): the whole tree must be looked at again
};

struct FsEvent {
  FsEventKind kind = FsEventKind::kModify;
  std::vector<std::filesystem::path> paths;  // absolute paths; for kRescan the watched root
};

}  // namespace quorvex
