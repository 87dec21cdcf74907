#include "lanes/written_folders.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "lanes/chat_lane_persist.h"
#include "lanes/chat_lane_state.h"
#include "support/json.h"
#include "support/private_files.h"

namespace quorvex::lanes {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWrittenFoldersFile = "written-folders";

Result<fs::path> written_folders_path(const ports::AppPaths& paths) {
  auto bindings = chat_lane_bindings_path(paths);
  if (!bindings.ok()) return Err(bindings.error());
  return bindings->parent_path() / kWrittenFoldersFile;
}

}  // namespace

std::set<std::string> load_written_folders(const ports::AppPaths& paths) {
  std::set<std::string> folders;
  auto file = written_folders_path(paths);
  if (!file.ok()) return folders;
  std::ifstream in(*file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const Json folder = Json::parse(line, nullptr, false);
    if (folder.is_string() && !folder.get<std::string>().empty()) folders.insert(folder.get<std::string>());
  }
  return folders;
}

void remember_written_folders(ChatLaneState& lanes, const std::set<std::string>& folders) {
  auto memory = lanes.written_folders.lock();
  if (!memory.ok()) return;
  for (const std::string& folder : folders) {
    if (!folder.empty() && (*memory)->folders.insert(folder).second) (*memory)->unwritten.push_back(folder);
  }
}

void remember_written_folders(ChatLaneState& lanes, const ChatBinding& binding) {
  std::set<std::string> folders;
  if (binding.main.is_writable) folders.insert(binding.main.folder);
  for (const BoundFolder& attached : binding.attached) {
    if (attached.is_writable) folders.insert(attached.folder);
  }
  remember_written_folders(lanes, folders);
}

void remember_folders_on_disk(ChatLaneState& lanes, const std::set<std::string>& folders) {
  auto memory = lanes.written_folders.lock();
  if (!memory.ok()) return;
  (*memory)->folders.insert(folders.begin(), folders.end());
  std::erase_if((*memory)->unwritten, [&](const std::string& folder) { return folders.contains(folder); });
}

std::vector<fs::path> written_folders(ChatLaneState& lanes) {
  std::vector<fs::path> folders;
  auto memory = lanes.written_folders.lock();
  if (!memory.ok()) return folders;
  for (const std::string& folder : (*memory)->folders) folders.emplace_back(folder);
  return folders;
}

Status write_written_folders(ChatLaneState& lanes) {
  std::vector<std::string> taken;
  {
    auto memory = lanes.written_folders.lock();
    if (!memory.ok()) return Err(memory.error());
    taken = std::exchange((*memory)->unwritten, {});
  }
  if (taken.empty()) return {};
  // Each append starts a line of its own, so a line a crash cut short never swallows the next.
  std::string lines = "\n";
  for (const std::string& folder : taken) {
    lines += Json(folder).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  }
  auto file = written_folders_path(lanes.paths);
  const Status appended = file.ok() ? append_private_file(*file, lines) : Status(Err(file.error()));
  if (appended.ok()) return {};
  // Not held by the file: the next write appends them again (a line cut short is passed over on reading).
  if (auto memory = lanes.written_folders.lock(); memory.ok()) {
    taken.insert(taken.end(), std::make_move_iterator((*memory)->unwritten.begin()),
                 std::make_move_iterator((*memory)->unwritten.end()));
    (*memory)->unwritten = std::move(taken);
  }
  return Err((file.ok() ? file->string() + ": " : std::string()) + appended.error());
}

}  // namespace quorvex::lanes
