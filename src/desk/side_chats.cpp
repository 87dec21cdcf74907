#include "desk/side_chats.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "brain/thread_create.h"
#include "desk/desk_chats.h"
#include "brain/store_set_aside_event.h"
#include "desk/window_folders.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_events.h"
#include "paths/brain_paths.h"
#include "paths/path_checks.h"
#include "records/record_json.h"
#include "registry/host_turn_dispatch.h"
#include "support/diag.h"
#include "support/text.h"

namespace quorvex::desk {
namespace {

// The brain store the side chat's thread lives in: the folder's, or the one of unbound chats.
Result<std::filesystem::path> side_chat_store(const DeskContext& ctx, const std::string& folder) {
  if (folder.empty()) return paths::unbound_brain_db_path(ctx.lanes.paths());
  return paths::workspace_history_db_path_for_root(ctx.lanes.paths(), std::filesystem::path(folder));
}

bool bound_to(lanes::ChatLaneState& lanes, const std::string& chat_id, const std::string& folder) {
  const auto binding = lanes::binding_for_chat(lanes, chat_id);
  return binding && lanes::is_same_path(binding->main.folder, folder);
}

}  // namespace

Status keep_desk_on_window_folder(const DeskContext& ctx, const std::string& window_label,
                                  const std::vector<std::string>& former_columns) {
  auto& lanes = ctx.lanes.lanes();
  if (lanes::window_layout(lanes, window_label) == lanes::WindowLayout::Columns) return {};
  const auto own = window_attached_folder(ctx, window_label);
  if (!own) return {};
  const std::optional<std::string> desk = lanes::desk_chat_for_window(lanes, window_label);
  if (desk && bound_to(lanes, *desk, *own)) return {};
  // The chat that stood focused waits at the side, in the rail, under its own folder.
  auto set_aside = [&] {
    if (desk) (void)lanes::seat_side_chat(lanes, window_label, *desk);
  };
  for (const std::string& column : former_columns) {
    if (desk && column == *desk) continue;
    if (!bound_to(lanes, column, *own)) continue;
    auto placed = lanes::set_desk_chat(lanes, window_label, column);
    if (!placed.ok()) return Err(placed);
    (void)lanes::unseat_side_chat(lanes, window_label, column);
    set_aside();
    registry::bind_thread_window(ctx.dispatch.routing(), column, window_label);
    return {};
  }
  // No column of the window's folder: its desk chat as opening the folder finds it (or a new one).
  auto opened = open_desk_folder(ctx, window_label, *own, std::string());
  if (!opened.ok()) return Err(opened);
  if (desk && *desk != opened->desk_chat_id) set_aside();
  return {};
}

const records::RecordDescription<SideChatOpenResult>& describe(records::Tag<SideChatOpenResult>) {
  using R = SideChatOpenResult;
  static const auto description = records::RecordDescription<R>("SideChatOpenResult")
                                      .required("cancelled", &R::cancelled)
                                      .required("threadId", &R::thread_id)
                                      .required("folder", &R::folder);
  return description;
}

const records::RecordDescription<SideChatOpenedEvent>& describe(records::Tag<SideChatOpenedEvent>) {
  using R = SideChatOpenedEvent;
  static const auto description = records::RecordDescription<R>("SideChatOpenedEvent")
                                      .required("threadId", &R::thread_id)
                                      .required("folder", &R::folder)
                                      .required("thread", &R::thread)
                                      .required("windowLabel", &R::window_label)
                                      .required("seatedSide", &R::seated_side)
                                      .optional("openedBy", &R::opened_by)
                                      .omit_when_absent();
  return description;
}

OrderedJson to_json(const SideChatOpenResult& result) {
  OrderedJson json = OrderedJson::object();
  json["cancelled"] = result.cancelled;
  json["threadId"] = result.thread_id;
  json["folder"] = result.folder;
  return json;
}

Result<SideChatOpenResult> open_side_chat(const DeskContext& ctx, const std::string& window_label,
                                          const std::string& folder_text, SideChatOrigin origin) {
  auto& host = ctx.lanes;
  // Trimmed, as the binding keeps it: a chat's reads find its thread through the binding's folder,
  // so the thread must be stored under that same folder (and a blank one means no folder).
  const std::string folder = trimmed(folder_text);
  auto store = side_chat_store(ctx, folder);
  if (!store.ok()) return Err(store);
  records::stored::CreateThreadArgs args;
  args.folder = folder;
  args.title = "Side chat";
  auto thread = brain::run_on_sound_brain(ctx.history, ctx.events, *store, [&](brain::HistoryStore& opened) {
    return brain::create_thread(opened, args, std::nullopt);
  });
  if (!thread.ok()) return Err(thread);
  const auto id = thread_id_of(*thread);
  if (!id) return Err(kSideChatMintNoId);
  const std::string& chat = *id;

  if (!folder.empty()) {
    auto bound = lanes::bind_chat_folder(host.lanes(), chat, folder);
    if (!bound.ok()) return Err(bound);
    lanes::emit_binding_changed(ctx.lanes, chat, folder);
  }
  if (auto seated = lanes::seat_side_chat(host.lanes(), window_label, chat); !seated.ok()) {
    return Err(seated);
  }
  lanes::emit_open_lanes_changed(ctx.lanes, window_label, chat, true);
  emit_thread_created(ctx.events, *thread, folder);
  SideChatOpenedEvent opened{chat, folder, *thread, window_label,
                             lanes::seated_side_chats_for_window(host.lanes(), window_label), std::nullopt};
  if (origin == SideChatOrigin::Peer) opened.opened_by = "peer";
  (void)ctx.events.emit(kSideChatOpenedEvent, records::to_json_value(opened));
  return SideChatOpenResult{false, chat, folder};
}

Result<SideChatOpenResult> open_window_side_chat(const DeskContext& ctx, const std::string& window_label) {
  const auto workspace = window_folder_or_taken_up(ctx, window_label);
  if (!workspace) return open_side_chat(ctx, window_label, std::string());
  auto canonical = paths::canonical_path_string(*workspace);
  if (!canonical.ok()) return Err(canonical);
  return open_side_chat(ctx, window_label, *canonical);
}

Result<lanes::WindowLaneView> split_new_chat(const DeskContext& ctx, const std::string& window_label) {
  auto& host = ctx.lanes;
  if (lanes::window_layout(host.lanes(), window_label) != lanes::WindowLayout::Columns) {
    return Err(kSplitChatNeedsSplitView);
  }
  auto side = open_side_chat(ctx, window_label, std::string());
  if (!side.ok()) return Err(side);
  auto rotated = lanes::rotate_window_column(host.lanes(), window_label, side->thread_id);
  if (!rotated.ok()) return Err(rotated);
  lanes::emit_window_view_changed(ctx.lanes, window_label);
  lanes::emit_open_lanes_changed(ctx.lanes, window_label, side->thread_id, true);
  return lanes::window_view_for(host.lanes(), window_label);
}

Result<lanes::WindowLaneView> open_split_view(const DeskContext& ctx, const std::string& window_label, bool split) {
  auto& host = ctx.lanes;
  const std::vector<std::string> former_columns = lanes::window_columns(host.lanes(), window_label);
  auto layout = lanes::set_window_split(host.lanes(), window_label, split);
  if (!layout.ok()) return Err(layout);
  // Out of split view the desk holds a chat of the window's own folder, not the focused column's
  // of another folder.
  if (!split) {
    if (auto kept = keep_desk_on_window_folder(ctx, window_label, former_columns); !kept.ok()) return Err(kept);
  }
  // Fill the view up to two chats. Each round adds one new column, so the bound only guards
  // against a host that does not keep what it was given.
  for (std::size_t round = 0; split && round < lanes::kMaxColumns; ++round) {
    if (lanes::window_columns(host.lanes(), window_label).size() >= 2) break;
    auto side = open_side_chat(ctx, window_label, std::string());
    if (!side.ok()) {
      diag::line(diag::kDesktop, "split view mint failed: " + side.error());
      break;
    }
    auto added = lanes::append_window_column(host.lanes(), window_label, side->thread_id);
    if (!added.ok()) return Err(added);
  }

  lanes::WindowLaneView view = lanes::window_view_for(host.lanes(), window_label);
  const std::string desk = view.desk.value_or(std::string());
  std::string folder;
  if (!desk.empty()) {
    if (auto binding = lanes::binding_for_chat(host.lanes(), desk)) folder = binding->main.folder;
  }
  // Announcing the desk also announces the window's view.
  lanes::emit_desk_chat_changed(ctx.lanes, ctx.history, window_label, desk, folder);
  lanes::emit_open_lanes_changed(ctx.lanes, window_label, desk, !desk.empty());
  return view;
}

}  // namespace quorvex::desk
