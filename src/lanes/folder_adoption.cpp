#include "lanes/folder_adoption.h"

#include <string>
#include <utility>

#include "brain/brain_notices.h"
#include "brain/brain_notify_event.h"
#include "brain/thread_delete.h"
#include "brain/thread_load.h"
#include "brain/thread_save.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_events.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::lanes {
namespace {

// The thread of the chat, without turns, as the store of `root` (the unbound store without one)
// holds it; nothing when that store has no such thread or cannot be read.
std::optional<Json> stored_thread(ChatLaneState& lanes, brain::HistoryStores& stores,
                                  const std::optional<std::string>& root, const std::string& chat_id) {
  auto path = paths::workspace_history_db_path(lanes.paths, root);
  if (!path.ok()) return std::nullopt;
  auto store = stores.open(*path);
  if (!store.ok()) return std::nullopt;
  auto thread = brain::load_stored_thread(**store, chat_id);
  if (!thread.ok() || !thread->has_value()) return std::nullopt;
  return std::move(**thread);
}

Status write_thread(ChatLaneState& lanes, brain::HistoryStores& stores, const std::optional<std::string>& root,
                    const Json& thread) {
  auto path = paths::workspace_history_db_path(lanes.paths, root);
  if (!path.ok()) return Err(path);
  auto store = stores.open(*path);
  if (!store.ok()) return Err(store);
  records::stored::UpsertThreadArgs args;
  args.thread = thread;
  return brain::save_brain_state(**store, args);
}

void drop_thread(ChatLaneState& lanes, brain::HistoryStores& stores, const std::optional<std::string>& root,
                 const std::string& chat_id) {
  auto path = paths::workspace_history_db_path(lanes.paths, root);
  if (!path.ok()) return;
  auto store = stores.open(*path);
  if (!store.ok()) return;
  (void)brain::remove_moved_thread(**store, chat_id);
}

}  // namespace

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
  // A chat's thread lives in the store of its folder (the unbound store without one), whose history
  // lists it. The thread (it has no turns yet: its title, its model) goes with the chat: written in
  // the store of the folder it takes up before the binding changes, taken from the one it leaves once
  // the binding has changed.
  std::optional<std::string> left;
  if (binding) left = binding->main.folder;
  std::optional<Json> moved;
  if (left || adopted) moved = stored_thread(host.lanes(), stores, left, *chat);
  if (moved) {
    if (Status written = write_thread(host.lanes(), stores, adopted, *moved); !written.ok()) return Err(written);
  }
  auto undo_copy = [&] {
    if (moved) drop_thread(host.lanes(), stores, adopted, *chat);
  };
  auto finish_move = [&](const std::string& folder_now) {
    if (!moved) return;
    drop_thread(host.lanes(), stores, left, *chat);
    host.emit(brain::kBrainNotifyEvent, records::to_json_value(brain::ThreadCreatedNotice{{}, *moved, folder_now}));
  };
  if (binding) {
    if (Status unbound = unbind_chat_folder(host.lanes(), *chat); !unbound.ok()) {
      undo_copy();
      return Err(unbound);
    }
  }
  if (!adopted) {
    finish_move("");
    emit_binding_changed(host, *chat, "");
    return FolderAdoption{std::nullopt, true};
  }
  auto bound = bind_chat_to_folder(host.lanes(), *chat, *adopted);
  if (!bound.ok()) {
    undo_copy();
    return Err(bound);
  }
  finish_move(bound->main.folder);
  emit_binding_changed(host, bound->chat_id, bound->main.folder);
  return FolderAdoption{std::move(bound).value(), true};
}

}  // namespace quorvex::lanes
