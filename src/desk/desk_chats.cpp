#include "desk/desk_chats.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "brain/brain_notices.h"
#include "brain/thread_create.h"
#include "brain/thread_list.h"
#include "desk/side_chats.h"
#include "brain/store_set_aside_event.h"
#include "desk/window_folders.h"
#include "desk/workspace_open.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_events.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "paths/path_checks.h"
#include "records/record_json.h"
#include "records/stored/brain_thread_args.h"
#include "registry/app_registry.h"
#include "support/text.h"
#include "system/system_open.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::desk {
namespace {

namespace fs = std::filesystem;
using lanes::WindowLayout;

constexpr const char* kWorkspaceThreadScope = "__workspace__";

// The folder's brain database (its brain folder is created).
Result<fs::path> brain_store_of(const DeskContext& ctx, const std::string& folder) {
  return paths::workspace_history_db_path_for_root(ctx.lanes.paths(), fs::path(folder));
}

// A fresh "New Chat" thread for the folder in its brain database.
Result<Json> mint_new_chat(const DeskContext& ctx, const fs::path& store, const std::string& folder) {
  records::stored::CreateThreadArgs args;
  args.folder = folder;
  args.title = kNewChatTitle;
  return brain::run_on_sound_brain(ctx.history, ctx.events, store, [&](brain::HistoryStore& opened) {
    return brain::create_thread(opened, args, std::nullopt);
  });
}

// A chat may take the folder as its desk when it is unbound or already bound to that folder.
bool free_for_folder(lanes::ChatLaneState& lanes, const std::string& chat_id, const std::string& folder) {
  auto binding = lanes::binding_for_chat(lanes, chat_id);
  return !binding || lanes::is_same_path(binding->main.folder, folder);
}

struct ChosenChat {
  std::string chat_id;
  std::optional<Json> created;  // the thread record when a new thread was made
};

// The desk chat of a classic-layout window for the folder: the given chat, the current desk when it
// already holds the folder, the workspace's own thread, the most recently updated free thread, or
// a new thread.
Result<ChosenChat> choose_desk_chat(const DeskContext& ctx, lanes::ChatLaneState& lanes, const std::string& label,
                                    const std::string& given, const std::string& folder) {
  if (!given.empty()) return ChosenChat{given, std::nullopt};
  if (auto current = lanes::desk_chat_for_window(lanes, label)) {
    auto binding = lanes::binding_for_chat(lanes, *current);
    if (binding && lanes::is_same_path(binding->main.folder, folder)) return ChosenChat{*current, std::nullopt};
  }

  auto store = brain_store_of(ctx, folder);
  if (!store.ok()) return Err(store);
  auto index = brain::run_on_sound_brain(ctx.history, ctx.events, *store,
                                  [](brain::HistoryStore& opened) { return brain::list_brain_threads(opened); });
  if (!index.ok()) return Err(index);
  std::vector<std::string> listed;
  if (index->threads.is_array()) {
    for (const Json& thread : index->threads) {
      if (auto id = thread_id_of(thread)) listed.push_back(std::move(*id));
    }
  }
  const Json& map = index->tab_thread_map;
  if (map.is_object()) {
    const auto entry = map.find(kWorkspaceThreadScope);
    if (entry != map.end() && entry->is_string()) {
      const std::string workspace_thread = trimmed(entry->get_ref<const std::string&>());
      const bool is_listed = std::find(listed.begin(), listed.end(), workspace_thread) != listed.end();
      if (!workspace_thread.empty() && is_listed && free_for_folder(lanes, workspace_thread, folder)) {
        return ChosenChat{workspace_thread, std::nullopt};
      }
    }
  }
  for (const std::string& id : listed) {
    if (free_for_folder(lanes, id, folder)) return ChosenChat{id, std::nullopt};
  }

  auto thread = mint_new_chat(ctx, *store, folder);
  if (!thread.ok()) return Err(thread);
  auto id = thread_id_of(*thread);
  if (!id) return Err(kDeskSeatMintNoId);
  auto bound = lanes::bind_chat_folder(lanes, *id, folder);
  if (!bound.ok()) return Err(bound);
  return ChosenChat{*id, std::move(thread).value()};
}

// Split view: the folder binds the given or focused column chat; the desk and watcher stay.
Result<DeskFolderBinding> open_split_desk_folder(const DeskContext& ctx, lanes::ChatLaneState& lanes,
                                                 const std::string& label, const std::string& given,
                                                 const std::string& folder) {
  std::string target = given;
  if (target.empty()) target = lanes::focused_column_chat(lanes, label).value_or(std::string());
  if (target.empty()) return Err(kSplitViewNoFocusedChat);
  auto binding = lanes::bind_chat_folder(lanes, target, folder);
  if (!binding.ok()) return Err(binding);
  lanes::emit_binding_changed(ctx.lanes, binding->chat_id, binding->main.folder);
  lanes::emit_window_view_changed(ctx.lanes, label);
  return DeskFolderBinding{binding->chat_id, binding->main.folder, *binding};
}

}  // namespace

void emit_thread_created(ports::EventSink& events, const Json& thread, const std::string& folder) {
  (void)events.emit(kBrainNotifyEvent, records::to_json_value(brain::ThreadCreatedNotice{{}, thread, folder}));
}

const records::RecordDescription<DeskFolderBinding>& describe(records::Tag<DeskFolderBinding>) {
  using R = DeskFolderBinding;
  static const auto description = records::RecordDescription<R>("DeskFolderBinding")
                                      .required("deskChatId", &R::desk_chat_id)
                                      .required("folder", &R::folder)
                                      .required("binding", &R::binding);
  return description;
}

OrderedJson to_json(const DeskFolderBinding& result) {
  OrderedJson json = OrderedJson::object();
  json["deskChatId"] = result.desk_chat_id;
  json["folder"] = result.folder;
  json["binding"] = lanes::to_json(result.binding);
  return json;
}

const records::RecordDescription<DeskOpenResult>& describe(records::Tag<DeskOpenResult>) {
  using R = DeskOpenResult;
  static const auto description = records::RecordDescription<R>("DeskOpenResult")
                                      .required("cancelled", &R::cancelled)
                                      .required("openedFolder", &R::opened_folder)
                                      .required("threadId", &R::thread_id)
                                      .required("folder", &R::folder)
                                      .required("priorChatId", &R::prior_chat_id);
  return description;
}

const records::RecordDescription<DeskChatOpenedEvent>& describe(records::Tag<DeskChatOpenedEvent>) {
  using R = DeskChatOpenedEvent;
  static const auto description = records::RecordDescription<R>("DeskChatOpenedEvent")
                                      .required("threadId", &R::thread_id)
                                      .required("folder", &R::folder)
                                      .required("priorChatId", &R::prior_chat_id)
                                      .required("thread", &R::thread)
                                      .required("windowLabel", &R::window_label);
  return description;
}

OrderedJson to_json(const DeskOpenResult& result) {
  OrderedJson json = OrderedJson::object();
  json["cancelled"] = result.cancelled;
  json["openedFolder"] = result.opened_folder;
  json["threadId"] = result.thread_id;
  json["folder"] = result.folder;
  json["priorChatId"] = result.prior_chat_id;
  return json;
}

Result<DeskFolderBinding> open_desk_folder(const DeskContext& ctx, const std::string& window_label, std::string_view folder,
                                           std::string_view desk_chat_id) {
  // Both are fetched first, so an unregistered one stops the process before anything changes.
  auto& host = ctx.lanes;
  auto& lanes = host.lanes();
  auto root = paths::canonical_path_string(folder);
  if (!root.ok()) return Err(root);
  const std::string given = trimmed(desk_chat_id);

  if (lanes::window_layout(lanes, window_label) == WindowLayout::Columns) {
    return open_split_desk_folder(ctx, lanes, window_label, given, *root);
  }

  auto chosen = choose_desk_chat(ctx, lanes, window_label, given, *root);
  if (!chosen.ok()) return Err(chosen);
  auto desk = lanes::bind_desk_chat_folder(lanes, window_label, chosen->chat_id, *root);
  if (!desk.ok()) return Err(desk);
  DeskFolderBinding result{desk->chat_id, desk->folder, desk->binding};

  lanes::emit_binding_changed(ctx.lanes, result.desk_chat_id, result.folder);
  lanes::emit_desk_chat_changed(ctx.lanes, ctx.history, window_label, result.desk_chat_id, result.folder);
  // Host-turn requests of the desk thread go to this window from now on.
  registry::bind_thread_window(ctx.dispatch.routing(), result.desk_chat_id, window_label);
  if (lanes::window_layout(lanes, window_label) != WindowLayout::Columns) {
    Status watched = lanes::ensure_window_watcher(host, window_label, result.folder);
    if (!watched.ok()) return Err(watched);
  }
  if (chosen->created) emit_thread_created(ctx.events, *chosen->created, result.folder);
  return result;
}

namespace {

// A new chat in the window's split view or desk folder; none when the window has no folder yet.
Result<std::optional<DeskOpenResult>> open_desk_chat_in_window(const DeskContext& ctx,
                                                               const std::string& window_label) {
  auto& host = ctx.lanes;
  auto& lanes = host.lanes();
  if (lanes::window_layout(lanes, window_label) == WindowLayout::Columns) {
    auto view = split_new_chat(ctx, window_label);
    if (!view.ok()) return Err(view);
    DeskOpenResult result;
    result.thread_id = view->desk.value_or(std::string());
    return std::optional<DeskOpenResult>(std::move(result));
  }

  // A window with no folder yet in this run of the app (the page has not restored it) takes up the
  // one it worked on last, as the page is about to; one that has a folder but no desk chat in it asks.
  auto folder = desk_folder_for_window(ctx, window_label);
  if (!folder && !window_workspace_folder(ctx, window_label)) folder = window_folder_or_taken_up(ctx, window_label);
  if (!folder) return std::optional<DeskOpenResult>();
  const std::string prior = lanes::desk_chat_for_window(lanes, window_label).value_or(std::string());
  auto store = brain_store_of(ctx, *folder);
  if (!store.ok()) return Err(store);
  auto thread = mint_new_chat(ctx, *store, *folder);
  if (!thread.ok()) return Err(thread);
  auto id = thread_id_of(*thread);
  if (!id) return Err(kDeskMintNoId);
  auto bound = lanes::bind_chat_folder(lanes, *id, *folder);
  if (!bound.ok()) return Err(bound);
  auto desk = lanes::bind_desk_chat_folder(lanes, window_label, *id, *folder);
  if (!desk.ok()) return Err(desk);

  lanes::emit_binding_changed(ctx.lanes, desk->chat_id, desk->folder);
  lanes::emit_desk_chat_changed(ctx.lanes, ctx.history, window_label, desk->chat_id, desk->folder);
  lanes::emit_open_lanes_changed(ctx.lanes, window_label, desk->chat_id, true);
  Status watched = lanes::ensure_window_watcher(host, window_label, desk->folder);
  if (!watched.ok()) return Err(watched);
  emit_thread_created(ctx.events, *thread, desk->folder);
  (void)ctx.events.emit(kDeskChatOpenedEvent,
                        records::to_json_value(DeskChatOpenedEvent{*id, desk->folder, prior, *thread, window_label}));

  DeskOpenResult result;
  result.thread_id = *id;
  result.folder = desk->folder;
  result.prior_chat_id = prior;
  return std::optional<DeskOpenResult>(std::move(result));
}

}  // namespace

runtime::Task<Result<DeskOpenResult>> open_desk_chat(DeskContext ctx, runtime::Runtime& runtime,
                                                     std::string window_label) {
  // The stores and the bindings are read and written on the blocking pool. A named job: a
  // capturing lambda made inside the co_await expression is not kept intact.
  auto open_in_window = [ctx, window_label] { return open_desk_chat_in_window(ctx, window_label); };
  auto opened = co_await runtime.run_blocking(std::move(open_in_window));
  if (!opened.ok()) co_return Err(opened);
  if (opened->has_value()) co_return std::move(**opened);

  // No folder yet: the window asks for one.
  auto picked = co_await open_or_create_workspace(ctx, runtime, window_label);
  if (!picked.ok()) co_return Err(picked);
  DeskOpenResult result;
  result.cancelled = picked->cancelled;
  result.opened_folder = !picked->cancelled;
  result.folder = picked->folder;
  co_return result;
}

Result<FolderThread> create_thread_for_folder(const DeskContext& ctx, std::string_view folder) {
  auto& lanes = ctx.lanes.lanes();
  auto root = paths::canonical_path_string(folder);
  if (!root.ok()) return Err(root);
  auto store = brain_store_of(ctx, *root);
  if (!store.ok()) return Err(store);
  auto thread = mint_new_chat(ctx, *store, *root);
  if (!thread.ok()) return Err(thread);
  auto id = thread_id_of(*thread);
  if (!id) return Err(kFolderChatMintNoId);
  auto bound = lanes::bind_chat_folder(lanes, *id, *root);
  if (!bound.ok()) return Err(bound);
  lanes::emit_binding_changed(ctx.lanes, bound->chat_id, bound->main.folder);
  emit_thread_created(ctx.events, *thread, bound->main.folder);
  return FolderThread{*id, *root};
}

void emit_thread_status_changed(ports::EventSink& events, const std::vector<std::string>& thread_ids, const std::string& status,
                                const std::string& updated_at) {
  if (thread_ids.empty()) return;
  (void)events.emit(kBrainNotifyEvent, records::to_json_value(brain::ThreadStatusChangedNotice{
                                            {}, thread_ids.front(), thread_ids, status, updated_at}));
}

Status reveal_chat_folder(const DeskContext& ctx, const std::string& window_label, std::string_view chat_id) {
  return reveal_chat_folder(ctx, window_label, chat_id, system::launch_detached);
}

Status reveal_chat_folder(const DeskContext& ctx, const std::string& window_label, std::string_view chat_id,
                          const system::ProgramLauncher& launch) {
  const std::string chat = trimmed(chat_id);
  std::string folder;
  if (!chat.empty()) {
    auto binding = lanes::binding_for_chat(ctx.lanes.lanes(), chat);
    if (!binding) return {};
    folder = trimmed(binding->main.folder);
  } else {
    folder = window_workspace_folder(ctx, window_label).value_or(std::string());
  }
  if (folder.empty()) return {};
  // The folder is the chat's own (or the window's), so it is its own open workspace.
  return system::reveal_in_file_explorer(folder, {std::filesystem::path(folder)}, launch);
}

}  // namespace quorvex::desk
