#include "records/command_request_records.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<PromoteRequest>& describe(Tag<PromoteRequest>) {
  static const auto description =
      RecordDescription<PromoteRequest>("PromoteRequest").required("chatId", &PromoteRequest::chat_id);
  return description;
}

const RecordDescription<ColumnChatRequest>& describe(Tag<ColumnChatRequest>) {
  static const auto description =
      RecordDescription<ColumnChatRequest>("ColumnChatRequest").required("chatId", &ColumnChatRequest::chat_id);
  return description;
}

const RecordDescription<DetachFolderRequest>& describe(Tag<DetachFolderRequest>) {
  static const auto description = RecordDescription<DetachFolderRequest>("DetachFolderRequest")
                                      .required("chatId", &DetachFolderRequest::chat_id)
                                      .required("folder", &DetachFolderRequest::folder);
  return description;
}

const RecordDescription<SeatSideChatRequest>& describe(Tag<SeatSideChatRequest>) {
  static const auto description = RecordDescription<SeatSideChatRequest>("SeatSideChatRequest")
                                      .required("chatId", &SeatSideChatRequest::chat_id);
  return description;
}

const RecordDescription<ChatLaneBindingRequest>& describe(Tag<ChatLaneBindingRequest>) {
  static const auto description = RecordDescription<ChatLaneBindingRequest>("ChatLaneBindingRequest")
                                      .required("chatId", &ChatLaneBindingRequest::chat_id);
  return description;
}

const RecordDescription<WindowLayoutRequest>& describe(Tag<WindowLayoutRequest>) {
  static const auto description = RecordDescription<WindowLayoutRequest>("WindowLayoutRequest")
                                      .required("layout", &WindowLayoutRequest::layout);
  return description;
}

const RecordDescription<HostTurnReadyRequest>& describe(Tag<HostTurnReadyRequest>) {
  static const auto description = RecordDescription<HostTurnReadyRequest>("HostTurnReadyRequest")
                                      .required("ready", &HostTurnReadyRequest::ready)
                                      .required("workspaceRoot", &HostTurnReadyRequest::workspace_root);
  return description;
}

const RecordDescription<HostChatTurnStopRequest>& describe(Tag<HostChatTurnStopRequest>) {
  static const auto description = RecordDescription<HostChatTurnStopRequest>("HostChatTurnStopRequest")
                                      .required("threadId", &HostChatTurnStopRequest::thread_id)
                                      .defaulted("turnId", &HostChatTurnStopRequest::turn_id);
  return description;
}

const RecordDescription<HostChatTurnCancelToolRequest>& describe(Tag<HostChatTurnCancelToolRequest>) {
  static const auto description = RecordDescription<HostChatTurnCancelToolRequest>("HostChatTurnCancelToolRequest")
                                      .required("threadId", &HostChatTurnCancelToolRequest::thread_id)
                                      .required("callId", &HostChatTurnCancelToolRequest::call_id);
  return description;
}

const RecordDescription<RunContext>& describe(Tag<RunContext>) {
  using R = RunContext;
  static const auto description = RecordDescription<R>("RunContext")
                                      .defaulted("runId", &R::run_id)
                                      .defaulted("threadId", &R::thread_id)
                                      .defaulted("turnId", &R::turn_id)
                                      .defaulted("itemId", &R::item_id)
                                      .defaulted("workspaceRoot", &R::workspace_root)
                                      .defaulted("workspaceRootPath", &R::workspace_root_path)
                                      .defaulted("attachedPaths", &R::attached_paths);
  return description;
}

const RecordDescription<StartRoduzazedLiteRequest>& describe(Tag<StartRoduzazedLiteRequest>) {
  using R = StartRoduzazedLiteRequest;
  static const auto description = RecordDescription<R>("StartRoduzazedLiteRequest")
                                      .required("threadId", &R::thread_id)
                                      .defaulted("triggerQuery", &R::trigger_query)
                                      .defaulted("workspaceRoot", &R::workspace_root)
                                      .defaulted("apiKey", &R::api_key)
                                      .defaulted("model", &R::model)
                                      .defaulted("provider", &R::provider)
                                      .defaulted({"endpoint", {"baseUrl", "base_url"}}, &R::endpoint)
                                      .defaulted("byokKey", &R::byok_key)
                                      .defaulted("wakeToolPrefs", &R::wake_tool_prefs);
  return description;
}

const RecordDescription<InterjectRoduzazedLiteRequest>& describe(Tag<InterjectRoduzazedLiteRequest>) {
  using R = InterjectRoduzazedLiteRequest;
  static const auto description = RecordDescription<R>("InterjectRoduzazedLiteRequest")
                                      .required("jobId", &R::job_id)
                                      .required("text", &R::text)
                                      .defaulted("now", &R::now)
                                      .defaulted("apiKey", &R::api_key)
                                      .defaulted("model", &R::model)
                                      .defaulted("provider", &R::provider)
                                      .defaulted({"endpoint", {"baseUrl", "base_url"}}, &R::endpoint)
                                      .defaulted("byokKey", &R::byok_key);
  return description;
}

const RecordDescription<SetRoduzazedLiteBriefingRequest>& describe(Tag<SetRoduzazedLiteBriefingRequest>) {
  static const auto description =
      RecordDescription<SetRoduzazedLiteBriefingRequest>("SetRoduzazedLiteBriefingRequest")
          .required("jobId", &SetRoduzazedLiteBriefingRequest::job_id)
          .required("briefing", &SetRoduzazedLiteBriefingRequest::briefing);
  return description;
}

Result<HostChatTurnCancelToolRequest> read_host_chat_turn_cancel_tool_request(const Json& value) {
  return read_from_value<HostChatTurnCancelToolRequest>(value);
}

}  // namespace quorvex::records
