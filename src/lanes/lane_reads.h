#pragma once
// Reading the chat lanes: a chat's binding, a window's desk, side chats,
// layout and columns, the window's whole view, and the per-chat scratch values
// (agent shell folder, CURRENT VERSIONS deposit). Ids and labels are trimmed;
// a blank one, or a failed lock, reads as nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "records/current_versions_deposit.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::lanes {

using lanes::ChatBinding;
using lanes::ChatLaneHost;
using lanes::ChatLaneState;
using lanes::WindowLayout;

// The chat lanes as one window sees them.
struct WindowLaneView {
  std::vector<ChatBinding> bindings;
  std::vector<std::string> generating;  // chat ids of the generating lanes
  std::vector<std::string> seated_side;
  std::vector<std::string> columns;
  std::optional<std::string> desk;
  WindowLayout layout = WindowLayout::Classic;
};

// {"desk":{"deskChatId"},"bindings","generating","seatedSide","layout","columns"}.
OrderedJson to_json(const WindowLaneView& view);
// The keys to_json writes, described for the page's generated types.
const records::RecordDescription<WindowLaneView>& describe(records::Tag<WindowLaneView>);

// A window's desk chat as the page is told it: {"deskChatId": <id or null>}.
struct WindowDesk {
  std::optional<std::string> desk_chat_id;
};
OrderedJson to_json(const WindowDesk& desk);
const records::RecordDescription<WindowDesk>& describe(records::Tag<WindowDesk>);

// A generating lane as the page is told it: {"kind":"chat","chatId":<id>}.
struct GeneratingLane {
  std::string chat_id;
};
const records::RecordDescription<GeneratingLane>& describe(records::Tag<GeneratingLane>);
// {"kind":"chat","chatId":<id>}
OrderedJson lane_id_json(const std::string& chat_id);
const char* layout_text(WindowLayout layout);  // "classic" or "columns"

std::optional<ChatBinding> binding_for_chat(ChatLaneState& lanes, std::string_view chat_id);
// Every chat's binding, in chat id order.
std::vector<ChatBinding> all_chat_bindings(ChatLaneState& lanes);
std::optional<std::string> desk_chat_for_window(ChatLaneState& lanes, std::string_view label);
std::vector<std::string> seated_side_chats_for_window(ChatLaneState& lanes, std::string_view label);
// The same ids, in the same order, as a JSON array of texts made straight from the seated set: what a seat
// or unseat answers and its `open-lanes-changed` event carries, built once for both.
Json seated_side_json_for_window(ChatLaneState& lanes, std::string_view label);
WindowLayout window_layout(ChatLaneState& lanes, std::string_view label);
// Normalised; empty unless the window is in split view.
std::vector<std::string> window_columns(ChatLaneState& lanes, std::string_view label);
// The desk chat when it is a column, else the first column.
std::optional<std::string> focused_column_chat(ChatLaneState& lanes, std::string_view label);
WindowLaneView window_view_for(ChatLaneState& lanes, std::string_view label);
// Labels with a desk, side chats or columns, each once.
std::vector<std::string> known_window_labels(ChatLaneState& lanes);
// The window whose desk chat or side chat the chat is.
std::optional<std::string> window_for_chat(ChatLaneState& lanes, std::string_view chat_id);
// The chats whose main folder is that folder (is_same_path).
std::vector<std::string> chats_bound_to_folder(ChatLaneState& lanes, std::string_view folder);
// The chat a window's turn request runs in: a seated side chat runs in itself,
// anything else in the window's desk chat when there is one. Empty for a blank id.
std::string resolve_turn_chat(ChatLaneState& lanes, std::string_view label, std::string_view chat_id);

std::optional<std::filesystem::path> chat_shell_cwd(ChatLaneState& lanes, std::string_view chat_id);
Status set_chat_shell_cwd(ChatLaneState& lanes, std::string_view chat_id,
                          const std::optional<std::filesystem::path>& path);
std::optional<records::CurrentVersionsDeposit> current_versions_deposit_for_chat(ChatLaneState& lanes,
                                                                                std::string_view chat_id);
// Keeps the deposit for the chat; none removes the chat's deposit.
Status set_current_versions_deposit_for_chat(ChatLaneState& lanes, std::string_view chat_id,
                                             std::optional<records::CurrentVersionsDeposit> deposit);

// The chat's main folder; an unbound chat is bound to the non-blank fallback
// (trimmed) first. None when unbound without a fallback.
Result<std::optional<std::string>> resolve_chat_folder(ChatLaneState& lanes, std::string_view chat_id,
                                                       const std::optional<std::string>& fallback);
// The error resolve_chat_folder would give, without binding anything.
Status check_chat_folder_resolves(ChatLaneState& lanes, std::string_view chat_id,
                                  const std::optional<std::string>& fallback);

}  // namespace quorvex::lanes
