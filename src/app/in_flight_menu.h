#pragma once
// Picks in the native menu's lists of work in flight (Roduzazed jobs, chats
// that are generating) and of the main window's open chats: the list is
// rebuilt at the pick, the picked entry found by its menu id and handed to
// the windows with `vantor://in-flight-retrieve`.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brain/history_stores.h"
#include "lanes/chat_lane_state.h"
#include "ports/app_paths.h"
#include "records/description.h"
#include "shell/app.h"
#include "support/json.h"

namespace quorvex::app {

inline constexpr const char* kInFlightRetrieveEvent = "vantor://in-flight-retrieve";

struct InFlightItem {
  std::string kind;  // "roduzazed", "chat" or "open"
  std::string id;
  std::string title;
  std::string folder;
  std::string folder_label;
  std::string status;
  std::string thread_id;
  std::optional<std::string> thread_id_b;
  bool generating = false;
};
// Keys in field order; `threadIdB` left out when none.
OrderedJson to_json(const InFlightItem& item);
// The same described: the payload of kInFlightRetrieveEvent, for the page's types.
const records::RecordDescription<InFlightItem>& describe(records::Tag<InFlightItem>);

// One Roduzazed job as the host controller's table holds it.
struct InFlightJob {
  std::string job_id;
  std::string kind;
  std::string status;
  std::optional<std::string> thread_id;
  std::optional<std::string> thread_id_b;
  std::string outcome_intent;
  std::string project_folder;
};
// The controller's jobs, or none when no controller is registered. Supplied by
// the Roduzazed controller's owner.
using InFlightJobSource = std::function<std::optional<std::vector<InFlightJob>>()>;

// The stored titles of chats, read once per folder from its brain store, one of `stores`.
class ChatTitleCache {
 public:
  // `paths`: the application's folders, where the folders' brain stores are; `stores` opens them.
  ChatTitleCache(ports::AppPaths paths, brain::HistoryStores& stores) : paths_(std::move(paths)), stores_(stores) {}

  // The chat's non-blank stored title, else "Chat".
  std::string title(const std::string& folder, const std::string& chat_id);

 private:
  ports::AppPaths paths_;
  brain::HistoryStores& stores_;
  std::map<std::string, std::map<std::string, std::string>> by_folder_;
};

// The path's last component, or the trimmed path when it has none.
std::string folder_display_label(std::string_view path);

// The main window's open chats: its desk chat, then its side chats, each once.
std::vector<InFlightItem> open_chat_items(lanes::ChatLaneState& lanes, const std::string& window_label,
                                          ChatTitleCache& titles);
// Jobs in flight (not Lite), then generating chats that are no job's thread,
// sorted: running, generating, the rest; then by title bytes.
std::vector<InFlightItem> in_flight_items(lanes::ChatLaneState* lanes, const std::optional<std::vector<InFlightJob>>& jobs,
                                          ChatTitleCache& titles);

// True when the id belongs to these lists (found or not).
bool handle_in_flight_menu_pick(shell::App& app, std::string_view menu_id, const InFlightJobSource& jobs);

}  // namespace quorvex::app
