#include "lanes/written_folders.h"

#include "lanes/chat_lane_persist.h"
#include "lanes/chat_lane_state.h"
#include "support/diag.h"
#include "support/private_json_file.h"

namespace quorvex::lanes {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWrittenFoldersFile = "written-folders.json";

}  // namespace

std::set<std::string> load_written_folders(const ports::AppPaths& paths) {
  std::set<std::string> folders;
  auto bindings = chat_lane_bindings_path(paths);
  if (!bindings.ok()) return folders;
  const fs::path file = bindings->parent_path() / kWrittenFoldersFile;
  auto document = read_private_json(file);
  if (!document.ok()) {
    diag::line(diag::kDesktop, "chat lanes: could not read " + file.string() + ": " + document.error());
    return folders;
  }
  if (!document->is_object() || !document->contains("folders") || !(*document)["folders"].is_array()) return folders;
  for (const Json& folder : (*document)["folders"]) {
    if (folder.is_string() && !folder.get<std::string>().empty()) folders.insert(folder.get<std::string>());
  }
  return folders;
}

void remember_written_folders(ChatLaneState& lanes, const std::set<std::string>& folders) {
  auto memory = lanes.written_folders.lock();
  if (!memory.ok()) return;
  for (const std::string& folder : folders) {
    if (!folder.empty() && (*memory)->folders.insert(folder).second) ++(*memory)->added;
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

std::vector<fs::path> written_folders(ChatLaneState& lanes) {
  std::vector<fs::path> folders;
  auto memory = lanes.written_folders.lock();
  if (!memory.ok()) return folders;
  for (const std::string& folder : (*memory)->folders) folders.emplace_back(folder);
  return folders;
}

Status write_written_folders(ChatLaneState& lanes) {
  Json document{{"folders", Json::array()}};
  std::uint64_t carried = 0;
  {
    auto memory = lanes.written_folders.lock();
    if (!memory.ok()) return Err(memory.error());
    if ((*memory)->added == (*memory)->written) return {};
    carried = (*memory)->added;
    for (const std::string& folder : (*memory)->folders) document["folders"].push_back(folder);
  }
  auto bindings = chat_lane_bindings_path(lanes.paths);
  if (!bindings.ok()) return Err(bindings.error());
  const fs::path file = bindings->parent_path() / kWrittenFoldersFile;
  if (Status written = write_private_json(file, document); !written.ok()) {
    return Err(file.string() + ": " + written.error());
  }
  if (auto memory = lanes.written_folders.lock(); memory.ok()) {
    (*memory)->written = std::max((*memory)->written, carried);
  }
  return {};
}

}  // namespace quorvex::lanes
