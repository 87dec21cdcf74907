#include "app/in_flight_menu.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/menu_handler.h"
#include "brain/thread_list.h"
#include "lanes/chat_lane_host.h"
#include "lanes/lane_lists.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "paths/brain_paths.h"
#include "records/codec.h"
#include "support/text.h"

namespace quorvex::app {
namespace {

constexpr std::string_view kOpenPrefix = "chats:open:";
constexpr std::string_view kInFlightPrefix = "in_flight:";

std::string main_folder_of(lanes::ChatLaneState& lanes, const std::string& chat_id) {
  auto binding = binding_for_chat(lanes, chat_id);
  return binding ? binding->main.folder : std::string();
}

InFlightItem chat_item(lanes::ChatLaneState& lanes, const std::string& chat_id, const std::string& kind,
                       bool generating, ChatTitleCache& titles) {
  InFlightItem item;
  item.kind = kind;
  item.id = chat_id;
  item.thread_id = chat_id;
  item.folder = main_folder_of(lanes, chat_id);
  item.folder_label = folder_display_label(item.folder);
  item.title = item.folder.empty() ? "Chat" : titles.title(item.folder, chat_id);
  item.generating = generating;
  item.status = generating ? "generating" : "";
  return item;
}

int status_group(const std::string& status) {
  if (status == "running") return 0;
  if (status == "generating") return 1;
  return 2;
}

void emit_item(shell::App& app, const InFlightItem& item) {
  if (!app::main_window_handle(app)) return;
  (void)app.emit(kInFlightRetrieveEvent,
                 Json::parse(to_json(item).dump(-1, ' ', false, OrderedJson::error_handler_t::replace)));
}

}  // namespace

OrderedJson to_json(const InFlightItem& item) {
  OrderedJson out = OrderedJson::object();
  out["kind"] = item.kind;
  out["id"] = item.id;
  out["title"] = item.title;
  out["folder"] = item.folder;
  out["folderLabel"] = item.folder_label;
  out["status"] = item.status;
  out["threadId"] = item.thread_id;
  if (item.thread_id_b) out["threadIdB"] = *item.thread_id_b;
  out["generating"] = item.generating;
  return out;
}

const records::RecordDescription<InFlightItem>& describe(records::Tag<InFlightItem>) {
  using R = InFlightItem;
  static const auto description = records::RecordDescription<R>("InFlightItem")
                                      .required("kind", &R::kind)
                                      .offered_enum({"roduzazed", "chat", "open"})
                                      .required("id", &R::id)
                                      .required("title", &R::title)
                                      .required("folder", &R::folder)
                                      .required("folderLabel", &R::folder_label)
                                      .required("status", &R::status)
                                      .required("threadId", &R::thread_id)
                                      .optional("threadIdB", &R::thread_id_b)
                                      .omit_when_absent()
                                      .required("generating", &R::generating);
  return description;
}

std::string ChatTitleCache::title(const std::string& folder, const std::string& chat_id) {
  auto found = by_folder_.find(folder);
  if (found == by_folder_.end()) {
    std::map<std::string, std::string> titles;
    auto path = paths::workspace_history_db_path_for_root(paths_, folder);
    auto store = path.ok() ? stores_.open(*path) : Result<std::shared_ptr<brain::HistoryStore>>(Err(path.error()));
    if (store.ok()) {
      if (auto index = brain::list_brain_threads(**store); index.ok()) {
        for (const auto& thread : index->threads) {
          if (!thread.is_object()) continue;
          const auto id = thread.find("id");
          const auto title = thread.find("title");
          if (id == thread.end() || !id->is_string() || id->get<std::string>().empty()) continue;
          if (title == thread.end() || !title->is_string()) continue;
          std::string clean = trimmed(title->get<std::string>());
          if (!clean.empty()) titles.insert_or_assign(id->get<std::string>(), std::move(clean));
        }
      }
    }
    found = by_folder_.emplace(folder, std::move(titles)).first;
  }
  const auto title = found->second.find(chat_id);
  return title == found->second.end() || title->second.empty() ? "Chat" : title->second;
}

std::string folder_display_label(std::string_view path) {
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();  // "/src/app/" names "app"
  const std::string name = std::filesystem::path(text).filename().string();
  if (!name.empty() && name != "..") return to_valid_utf8(name);
  return trimmed(path);
}

std::vector<InFlightItem> open_chat_items(lanes::ChatLaneState& lanes, const std::string& window_label,
                                          ChatTitleCache& titles) {
  std::vector<std::string> chats;
  auto add = [&](const std::string& id) {
    std::string clean = trimmed(id);
    if (!clean.empty() && std::find(chats.begin(), chats.end(), clean) == chats.end()) chats.push_back(clean);
  };
  if (auto desk = desk_chat_for_window(lanes, window_label)) add(*desk);
  for (const auto& side : seated_side_chats_for_window(lanes, window_label)) add(side);
  std::vector<InFlightItem> items;
  for (const auto& chat : chats) items.push_back(chat_item(lanes, chat, "open", is_lane_generating(lanes, chat), titles));
  return items;
}

std::vector<InFlightItem> in_flight_items(lanes::ChatLaneState* lanes, const std::optional<std::vector<InFlightJob>>& jobs,
                                          ChatTitleCache& titles) {
  std::set<std::string> seen_threads;
  std::vector<InFlightItem> items;
  if (jobs) {
    for (const auto& job : *jobs) {
      if (!lanes::is_in_flight_status(job.status) || trim_white_space(job.kind) == "lite") continue;
      const std::string first = job.thread_id ? trimmed(*job.thread_id) : std::string();
      std::optional<std::string> second;
      if (job.thread_id_b && !trimmed(*job.thread_id_b).empty()) second = trimmed(*job.thread_id_b);
      if (!first.empty()) seen_threads.insert(first);
      if (second) seen_threads.insert(*second);
      InFlightItem item;
      item.kind = "roduzazed";
      item.id = job.job_id;
      const std::string intent = trimmed(job.outcome_intent);
      item.title = intent.empty() ? "Roduzazed" : intent;
      item.folder = job.project_folder;
      item.folder_label = folder_display_label(job.project_folder);
      item.status = trim_white_space(job.status) == "paused" ? "paused" : "running";
      item.thread_id = first;
      item.thread_id_b = second;
      item.generating = lanes != nullptr && ((!first.empty() && is_lane_generating(*lanes, first)) ||
                                             (second && is_lane_generating(*lanes, *second)));
      items.push_back(std::move(item));
    }
  }
  if (lanes != nullptr) {
    for (const auto& chat : generating_lanes(*lanes)) {
      const std::string id = trimmed(chat);
      if (id.empty() || seen_threads.count(id) > 0) continue;
      items.push_back(chat_item(*lanes, id, "chat", true, titles));
      items.back().status = "generating";
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const InFlightItem& a, const InFlightItem& b) {
    const int ga = status_group(a.status);
    const int gb = status_group(b.status);
    if (ga != gb) return ga < gb;
    return a.title < b.title;
  });
  return items;
}

bool handle_in_flight_menu_pick(shell::App& app, std::string_view menu_id, const InFlightJobSource& jobs) {
  if (menu_id == "chats:empty" || menu_id == "in_flight:empty" || menu_id == "chats:in_flight_heading") return true;
  auto host = app.state().try_get<lanes::ChatLaneHost>();
  ChatTitleCache titles(host ? host->paths() : ports::AppPaths{}, app.state().get<brain::HistoryStores>());
  if (menu_id.substr(0, kOpenPrefix.size()) == kOpenPrefix) {
    const std::string picked(menu_id.substr(kOpenPrefix.size()));
    const auto window = app::main_window_handle(app);
    if (!window || !host) return true;
    for (const auto& item : open_chat_items(host->lanes(), *window, titles)) {
      if (item.id == picked) {
        emit_item(app, item);
        break;
      }
    }
    return true;
  }
  if (menu_id.substr(0, kInFlightPrefix.size()) == kInFlightPrefix) {
    std::optional<std::vector<InFlightJob>> snapshot;
    if (jobs) snapshot = jobs();
    for (const auto& item : in_flight_items(host ? &host->lanes() : nullptr, snapshot, titles)) {
      if (std::string(kInFlightPrefix) + item.kind + ":" + item.id == menu_id) {
        emit_item(app, item);
        break;
      }
    }
    return true;
  }
  return false;
}

}  // namespace quorvex::app
