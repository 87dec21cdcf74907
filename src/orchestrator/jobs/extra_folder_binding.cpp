#include "orchestrator/jobs/extra_folder_binding.h"

#include "lanes/folder_bindings.h"
#include "paths/same_path.h"
#include "support/text.h"

namespace quorvex::orchestrator::jobs {

Status bind_extra_folders_to_chats(lanes::ChatLaneHost* lanes, std::string_view first_chat,
                                   std::string_view second_chat, std::string_view project_folder,
                                   const std::vector<records::stored::AttachedLaneFolder>& folders) {
  if (lanes == nullptr) return Status{};
  const std::filesystem::path project{std::string(project_folder)};
  for (const records::stored::AttachedLaneFolder& entry : folders) {
    const std::string folder = trimmed(entry.folder);
    if (folder.empty()) continue;
    if (paths::is_same_path(std::filesystem::path(folder), project)) continue;
    Result<lanes::ChatBinding> first = lanes::attach_chat_folder(lanes->lanes(), first_chat, folder, entry.is_writable);
    if (!first.ok()) return Err(first.error());
    (void)lanes::attach_chat_folder(lanes->lanes(), second_chat, folder, entry.is_writable);
    lanes->emit(kChatLaneBindingChangedEvent,
                Json{{"chatId", std::string(first_chat)}, {"folder", std::string(project_folder)}});
    lanes->emit(kChatLaneBindingChangedEvent,
                Json{{"chatId", std::string(second_chat)}, {"folder", std::string(project_folder)}});
  }
  return Status{};
}

}  // namespace quorvex::orchestrator::jobs
