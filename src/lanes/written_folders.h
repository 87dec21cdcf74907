#pragma once
// The folders an agent has been able to write: every folder ever bound or attached writable to a
// chat, kept after it is unbound, detached or taken up by another folder, and across restarts
// (`ChatLanes/written-folders.json` in the application data folder, written with the bindings file).
// What an agent left there while it could write it (a `bin/python3`, a `bwrap` in a `.venv/bin` on
// the PATH, a program a command kept running after the unbind wrote) stays of its making, so the
// programs the app runs by name are never taken from these folders, bound now or not.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lanes/chat_binding.h"
#include "ports/app_paths.h"
#include "support/result.h"

namespace quorvex::lanes {

struct ChatLaneState;

// What the lane state remembers: the folders, and how many additions the file holds.
struct WrittenFolders {
  std::set<std::string> folders;
  std::uint64_t added = 0;    // additions made in memory
  std::uint64_t written = 0;  // additions the file holds
};

// The folder list the file of the data folder holds (empty when it is missing or unreadable). Blocking.
std::set<std::string> load_written_folders(const ports::AppPaths& paths);

// Adds the binding's writable folders (main and attached); called under the bindings lock as the
// binding is made or changed.
void remember_written_folders(ChatLaneState& lanes, const ChatBinding& binding);
void remember_written_folders(ChatLaneState& lanes, const std::set<std::string>& folders);

// Every folder remembered.
std::vector<std::filesystem::path> written_folders(ChatLaneState& lanes);

// Writes the file when the memory grew since it was last written; the bindings file's writer calls it.
Status write_written_folders(ChatLaneState& lanes);

}  // namespace quorvex::lanes
