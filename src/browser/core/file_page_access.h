#pragma once
// The files a chat's pages in the agent browser may open (file: addresses): those beneath the
// chat's bound folders, less what the AI file policy of each folder hides. The application's own
// folders are never open, whatever a chat binds (the agent browser's settings name them).

#include <filesystem>
#include <vector>

namespace quorvex::browser {

struct FilePageAccess {
  std::vector<std::filesystem::path> folders;  // the chat's bound folders
  std::vector<std::filesystem::path> hidden;   // files and folders in them the policy hides
  bool operator==(const FilePageAccess&) const = default;
};

}  // namespace quorvex::browser
