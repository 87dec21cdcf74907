#pragma once
// Argument records of the chat-lane, column, host-turn control, tool-run and Roduzazed Lite commands
// that are not described beside their neighbours (chat_lane_records.h, host_turn_records.h). None has
// an alias except `endpoint` of the two Lite requests; unknown keys are skipped.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

// `vantor_chat_lane_promote`
struct PromoteRequest {
  std::string chat_id;
};
const RecordDescription<PromoteRequest>& describe(Tag<PromoteRequest>);

// `vantor_column_focus`, `vantor_column_rotate`, `vantor_column_unseat`
struct ColumnChatRequest {
  std::string chat_id;
};
const RecordDescription<ColumnChatRequest>& describe(Tag<ColumnChatRequest>);

// `vantor_chat_lane_detach`
struct DetachFolderRequest {
  std::string chat_id;
  std::string folder;
};
const RecordDescription<DetachFolderRequest>& describe(Tag<DetachFolderRequest>);

// `vantor_chat_lane_seat_side`, `vantor_chat_lane_unseat_side`
struct SeatSideChatRequest {
  std::string chat_id;
};
const RecordDescription<SeatSideChatRequest>& describe(Tag<SeatSideChatRequest>);

// `vantor_chat_lane_binding`
struct ChatLaneBindingRequest {
  std::string chat_id;
};
const RecordDescription<ChatLaneBindingRequest>& describe(Tag<ChatLaneBindingRequest>);

// `vantor_window_layout_set`: any text; the command decides what it selects.
struct WindowLayoutRequest {
  std::string layout;
};
const RecordDescription<WindowLayoutRequest>& describe(Tag<WindowLayoutRequest>);

// `vantor_host_turn_ready`: both keys required, also when `ready` is false.
struct HostTurnReadyRequest {
  bool ready = false;
  std::string workspace_root;
};
const RecordDescription<HostTurnReadyRequest>& describe(Tag<HostTurnReadyRequest>);

// `vantor_host_chat_turn_stop`: `turnId` absent or null gives none; the array form may stop after
// `threadId`.
struct HostChatTurnStopRequest {
  std::string thread_id;
  std::optional<std::string> turn_id;
};
const RecordDescription<HostChatTurnStopRequest>& describe(Tag<HostChatTurnStopRequest>);

// `vantor_host_chat_turn_cancel_tool`: which tool call of which chat to cancel. The ids are kept as
// given; the command trims them when it forms the cancellation key.
struct HostChatTurnCancelToolRequest {
  std::string thread_id;
  std::string call_id;
};
const RecordDescription<HostChatTurnCancelToolRequest>& describe(Tag<HostChatTurnCancelToolRequest>);

// `vantor_run_tool`'s argument `run`: every key may be left out; `attachedPaths` refuses null.
struct RunContext {
  std::optional<std::string> run_id;
  std::optional<std::string> thread_id;
  std::optional<std::string> turn_id;
  std::optional<Json> item_id;  // any non-null value, kept as it is
  std::optional<std::string> workspace_root;
  std::optional<std::string> workspace_root_path;
  std::vector<std::string> attached_paths;
};
const RecordDescription<RunContext>& describe(Tag<RunContext>);

// `vantor_roduzazed_lite_start`: only `threadId` is required. The reader neither trims nor checks.
struct StartRoduzazedLiteRequest {
  std::string thread_id;
  std::string trigger_query;
  std::optional<std::string> workspace_root;
  std::string api_key;
  std::string model;
  std::optional<std::string> provider;
  std::optional<std::string> endpoint;  // also read under `baseUrl` and `base_url`
  std::optional<std::string> byok_key;
  std::optional<Json> wake_tool_prefs;  // any non-null value, copied whole
};
const RecordDescription<StartRoduzazedLiteRequest>& describe(Tag<StartRoduzazedLiteRequest>);

// `vantor_roduzazed_lite_interject`: `jobId` and `text` required.
struct InterjectRoduzazedLiteRequest {
  std::string job_id;
  std::string text;
  bool now = false;
  std::string api_key;
  std::string model;
  std::optional<std::string> provider;
  std::optional<std::string> endpoint;  // also read under `baseUrl` and `base_url`
  std::optional<std::string> byok_key;
};
const RecordDescription<InterjectRoduzazedLiteRequest>& describe(Tag<InterjectRoduzazedLiteRequest>);

// `vantor_roduzazed_lite_set_briefing`
struct SetRoduzazedLiteBriefingRequest {
  std::string job_id;
  std::string briefing;
};
const RecordDescription<SetRoduzazedLiteBriefingRequest>& describe(Tag<SetRoduzazedLiteBriefingRequest>);

Result<HostChatTurnCancelToolRequest> read_host_chat_turn_cancel_tool_request(const Json& value);

}  // namespace quorvex::records
