#pragma once
// The folders an agent has been able to write: every folder ever bound or attached writable to a
// chat, kept after it is unbound, detached or taken up by another folder, and across restarts
// (`ChatLanes/written-folders` in the application data folder, one folder a line as a JSON text, each
// new one appended as the bindings file is written).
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

// What the lane state remembers: the folders, and those the file does not hold yet.
struct WrittenFolders {
  std::set<std::string> folders;
  std::vector<std::string> unwritten;
};

// The folders the file of the data folder holds (none when it is missing or unreadable; a line cut
// short by a crash is passed over). Blocking.
std::set<std::string> load_written_folders(const ports::AppPaths& paths);

// Adds the binding's writable folders (main and attached); called under the bindings lock as the
// binding is made or changed.
void remember_written_folders(ChatLaneState& lanes, const ChatBinding& binding);
void remember_written_folders(ChatLaneState& lanes, const std::set<std::string>& folders);

// Adds the folders the file holds already (load_written_folders), which no later write appends again.
void remember_folders_on_disk(ChatLaneState& lanes, const std::set<std::string>& folders);

// Every folder remembered.
std::vector<std::filesystem::path> written_folders(ChatLaneState& lanes);

// Appends the folders remembered since the last append; the bindings file's writer calls it.
Status write_written_folders(ChatLaneState& lanes);

}  // namespace quorvex::lanes
