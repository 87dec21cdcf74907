#include "lanes/folder_adoption.h"

#include <string>
#include <utility>

#include "brain/thread_load.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_events.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::lanes {

bool chat_has_turns(ChatLaneState& lanes, brain::HistoryStores& stores, std::string_view chat_id) {
  std::optional<std::string> root;
  if (auto binding = binding_for_chat(lanes, chat_id)) root = binding->main.folder;
  auto path = paths::workspace_history_db_path(lanes.paths, root);
  if (!path.ok()) return false;
  auto store = stores.open(*path);
  if (!store.ok()) return false;
  auto connection = (*store)->reader();
  if (!connection.ok()) return false;
  auto thread = brain::load_thread_with_turns(*connection, chat_id);
  if (!thread.ok() || !thread->has_value()) return false;
  const Json& loaded = **thread;
  const auto turns = loaded.find("turns");
  return turns != loaded.end() && turns->is_array() && !turns->empty();
}

Result<FolderAdoption> adopt_chat_folder(ChatLaneHost& host, brain::HistoryStores& stores, std::string_view chat_id,
                                         std::string_view folder) {
  auto chat = require_chat_id(chat_id);
  if (!chat.ok()) return Err(chat);
  if (is_lane_generating(host.lanes(), *chat)) return Err(kStopBeforeFolderChange);
  if (chat_has_turns(host.lanes(), stores, *chat)) return Err(kForkForOtherFolder);

  std::optional<std::string> adopted;
  if (const std::string wanted = trimmed(folder); !wanted.empty()) {
    auto checked = require_chat_folder(wanted, true);
    if (!checked.ok()) return Err(checked);
    adopted = std::move(checked).value();
  }
  const auto binding = binding_for_chat(host.lanes(), *chat);
  if (binding && adopted && is_same_path(binding->main.folder, *adopted)) return FolderAdoption{binding, false};
  if (binding) {
    if (Status unbound = unbind_chat_folder(host.lanes(), *chat); !unbound.ok()) return Err(unbound);
  }
  if (!adopted) {
    emit_binding_changed(host, *chat, "");
    return FolderAdoption{std::nullopt, true};
  }
  auto bound = bind_chat_to_folder(host.lanes(), *chat, *adopted);
  if (!bound.ok()) return Err(bound);
  emit_binding_changed(host, bound->chat_id, bound->main.folder);
  return FolderAdoption{std::move(bound).value(), true};
}

}  // namespace quorvex::lanes
