#include "lanes/lane_reads.h"

#include <algorithm>

#include "lanes/folder_bindings.h"
#include "lanes/lane_checks.h"
#include "lanes/live_generations.h"
#include "records/codec.h"
#include "support/text.h"

namespace quorvex::lanes {
namespace {

bool list_contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

const char* layout_text(WindowLayout layout) { return layout == WindowLayout::Columns ? "columns" : "classic"; }

OrderedJson lane_id_json(const std::string& chat_id) {
  OrderedJson out = OrderedJson::object();
  out["kind"] = "chat";
  out["chatId"] = chat_id;
  return out;
}

OrderedJson to_json(const WindowDesk& desk) {
  OrderedJson out = OrderedJson::object();
  out["deskChatId"] = desk.desk_chat_id ? OrderedJson(*desk.desk_chat_id) : OrderedJson(nullptr);
  return out;
}

const records::RecordDescription<WindowDesk>& describe(records::Tag<WindowDesk>) {
  static const auto description =
      records::RecordDescription<WindowDesk>("WindowDesk").optional("deskChatId", &WindowDesk::desk_chat_id);
  return description;
}

const records::RecordDescription<GeneratingLane>& describe(records::Tag<GeneratingLane>) {
  static const auto description = records::RecordDescription<GeneratingLane>("GeneratingLane")
                                      .offered_only<std::string>("kind")
                                      .offered_enum({"chat"})
                                      .offered_required()
                                      .required("chatId", &GeneratingLane::chat_id);
  return description;
}

const records::RecordDescription<WindowLaneView>& describe(records::Tag<WindowLaneView>) {
  using R = WindowLaneView;
  // The desk and the layout are written from members of another shape; the schema shows them as written.
  static const auto description = records::RecordDescription<R>("WindowLaneView")
                                      .offered_only<WindowDesk>("desk")
                                      .offered_required()
                                      .required("bindings", &R::bindings)
                                      .required("generating", &R::generating)
                                      .offered_as<std::vector<GeneratingLane>>()
                                      .required("seatedSide", &R::seated_side)
                                      .offered_only<std::string>("layout")
                                      .offered_enum({"classic", "columns"})
                                      .offered_required()
                                      .required("columns", &R::columns);
  return description;
}

OrderedJson to_json(const WindowLaneView& view) {
  OrderedJson out = OrderedJson::object();
  out["desk"] = to_json(WindowDesk{view.desk});
  OrderedJson bindings = OrderedJson::array();
  for (const auto& binding : view.bindings) bindings.push_back(lanes::to_json(binding));
  out["bindings"] = std::move(bindings);
  OrderedJson generating = OrderedJson::array();
  for (const auto& id : view.generating) generating.push_back(lane_id_json(id));
  out["generating"] = std::move(generating);
  out["seatedSide"] = view.seated_side;
  out["layout"] = layout_text(view.layout);
  out["columns"] = view.columns;
  return out;
}

std::optional<ChatBinding> binding_for_chat(ChatLaneState& lanes, std::string_view chat_id) {
  const std::string id = trimmed(chat_id);
  if (id.empty()) return std::nullopt;
  auto bindings = lanes.bindings.lock();
  if (!bindings.ok()) return std::nullopt;
  const auto it = (*bindings)->find(id);
  if (it == (*bindings)->end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> desk_chat_for_window(ChatLaneState& lanes, std::string_view label) {
  const std::string key = trimmed(label);
  if (key.empty()) return std::nullopt;
  auto desks = lanes.desks.lock();
  if (!desks.ok()) return std::nullopt;
  const auto it = (*desks)->find(key);
  if (it == (*desks)->end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> seated_side_chats_for_window(ChatLaneState& lanes, std::string_view label) {
  const std::string key = trimmed(label);
  if (key.empty()) return {};
  auto seated = lanes.seated_side.lock();
  if (!seated.ok()) return {};
  const auto it = (*seated)->find(key);
  if (it == (*seated)->end()) return {};
  return {it->second.begin(), it->second.end()};
}

Json seated_side_json_for_window(ChatLaneState& lanes, std::string_view label) {
  Json list = Json::array();
  const std::string key = trimmed(label);
  if (key.empty()) return list;
  auto seated = lanes.seated_side.lock();
  if (!seated.ok()) return list;
  const auto it = (*seated)->find(key);
  if (it == (*seated)->end()) return list;
  auto& items = list.get_ref<Json::array_t&>();
  items.reserve(it->second.size());
  for (const std::string& chat : it->second) items.emplace_back(chat);
  return list;
}

WindowLayout window_layout(ChatLaneState& lanes, std::string_view label) {
  const std::string key = trimmed(label);
  if (key.empty()) return WindowLayout::Classic;
  auto layouts = lanes.layouts.lock();
  if (!layouts.ok()) return WindowLayout::Classic;
  const auto it = (*layouts)->find(key);
  return it == (*layouts)->end() ? WindowLayout::Classic : it->second;
}

std::vector<std::string> window_columns(ChatLaneState& lanes, std::string_view label) {
  if (window_layout(lanes, label) == WindowLayout::Classic) return {};
  std::vector<std::string> list;
  {
    auto columns = lanes.columns.lock();
    if (!columns.ok()) return {};
    const auto it = (*columns)->find(trimmed(label));
    if (it != (*columns)->end()) list = it->second;
  }
  return normalize_column_chats(list);
}

std::optional<std::string> focused_column_chat(ChatLaneState& lanes, std::string_view label) {
  const auto columns = window_columns(lanes, label);
  if (columns.empty()) return std::nullopt;
  const auto desk = desk_chat_for_window(lanes, label);
  if (desk && list_contains(columns, *desk)) return desk;
  return columns.front();
}

std::vector<ChatBinding> all_chat_bindings(ChatLaneState& lanes) {
  std::vector<ChatBinding> out;
  if (auto bindings = lanes.bindings.lock(); bindings.ok()) {
    for (const auto& [key, binding] : **bindings) out.push_back(binding);
  }
  return out;
}

WindowLaneView window_view_for(ChatLaneState& lanes, std::string_view label) {
  WindowLaneView view;
  view.bindings = all_chat_bindings(lanes);
  view.desk = desk_chat_for_window(lanes, label);
  view.generating = generating_lanes(lanes);
  view.seated_side = seated_side_chats_for_window(lanes, label);
  view.layout = window_layout(lanes, label);
  view.columns = window_columns(lanes, label);
  return view;
}

std::vector<std::string> known_window_labels(ChatLaneState& lanes) {
  std::vector<std::string> labels;
  if (auto desks = lanes.desks.lock(); desks.ok()) {
    for (const auto& [label, chat] : **desks) labels.push_back(label);
  }
  if (auto seated = lanes.seated_side.lock(); seated.ok()) {
    for (const auto& [label, chats] : **seated) {
      if (!chats.empty() && !list_contains(labels, label)) labels.push_back(label);
    }
  }
  if (auto columns = lanes.columns.lock(); columns.ok()) {
    for (const auto& [label, chats] : **columns) {
      if (!chats.empty() && !list_contains(labels, label)) labels.push_back(label);
    }
  }
  return labels;
}

std::optional<std::string> window_for_chat(ChatLaneState& lanes, std::string_view chat_id) {
  const std::string id = trimmed(chat_id);
  if (id.empty()) return std::nullopt;
  for (const auto& label : known_window_labels(lanes)) {
    if (desk_chat_for_window(lanes, label) == id) return label;
    if (list_contains(seated_side_chats_for_window(lanes, label), id)) return label;
  }
  return std::nullopt;
}

std::vector<std::string> chats_bound_to_folder(ChatLaneState& lanes, std::string_view folder) {
  std::vector<std::string> chats;
  auto bindings = lanes.bindings.lock();
  if (!bindings.ok()) return chats;
  for (const auto& [key, binding] : **bindings) {
    if (is_same_path(binding.main.folder, folder)) chats.push_back(binding.chat_id);
  }
  return chats;
}

std::string resolve_turn_chat(ChatLaneState& lanes, std::string_view label, std::string_view chat_id) {
  const std::string id = trimmed(chat_id);
  if (id.empty()) return {};
  const std::string window = trimmed(label);
  if (window.empty()) return id;
  if (list_contains(seated_side_chats_for_window(lanes, window), id)) return id;
  const auto desk = desk_chat_for_window(lanes, window);
  if (desk && !desk->empty()) return *desk;
  return id;
}

std::optional<std::filesystem::path> chat_shell_cwd(ChatLaneState& lanes, std::string_view chat_id) {
  const std::string id = trimmed(chat_id);
  if (id.empty()) return std::nullopt;
  auto cwd = lanes.shell_cwd.lock();
  if (!cwd.ok()) return std::nullopt;
  const auto it = (*cwd)->find(id);
  if (it == (*cwd)->end()) return std::nullopt;
  return it->second;
}

Status set_chat_shell_cwd(ChatLaneState& lanes, std::string_view chat_id,
                          const std::optional<std::filesystem::path>& path) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  auto cwd = lanes.shell_cwd.lock();
  if (!cwd.ok()) return Err(cwd.error());
  if (path) {
    (*cwd)->insert_or_assign(*id, *path);
  } else {
    (*cwd)->erase(*id);
  }
  return {};
}

std::optional<records::CurrentVersionsDeposit> current_versions_deposit_for_chat(ChatLaneState& lanes,
                                                                                std::string_view chat_id) {
  const std::string id = trimmed(chat_id);
  if (id.empty()) return std::nullopt;
  auto deposits = lanes.current_versions.lock();
  if (!deposits.ok()) return std::nullopt;
  const auto it = (*deposits)->find(id);
  if (it == (*deposits)->end()) return std::nullopt;
  return it->second;
}

Status set_current_versions_deposit_for_chat(ChatLaneState& lanes, std::string_view chat_id,
                                             std::optional<records::CurrentVersionsDeposit> deposit) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  auto deposits = lanes.current_versions.lock();
  if (!deposits.ok()) return Err(deposits.error());
  if (deposit) {
    (*deposits)->insert_or_assign(*id, std::move(*deposit));
  } else {
    (*deposits)->erase(*id);
  }
  return {};
}

Result<std::optional<std::string>> resolve_chat_folder(ChatLaneState& lanes, std::string_view chat_id,
                                                       const std::optional<std::string>& fallback) {
  if (auto binding = binding_for_chat(lanes, chat_id); binding && !is_blank_text(binding->main.folder)) {
    return std::optional<std::string>(binding->main.folder);
  }
  if (fallback && !is_blank_text(*fallback)) {
    auto bound = bind_chat_to_fallback_folder(lanes, chat_id, trimmed(*fallback));
    if (!bound.ok()) return Err(bound.error());
    return std::optional<std::string>(bound->main.folder);
  }
  return std::optional<std::string>();
}

Status check_chat_folder_resolves(ChatLaneState& lanes, std::string_view chat_id,
                                  const std::optional<std::string>& fallback) {
  if (auto binding = binding_for_chat(lanes, chat_id); binding && !is_blank_text(binding->main.folder)) return {};
  if (!fallback || is_blank_text(*fallback)) return {};
  return check_chat_folder_bind(lanes, chat_id, trimmed(*fallback));
}

}  // namespace quorvex::lanes
