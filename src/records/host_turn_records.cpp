#include "records/host_turn_records.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<HostTurnLlmOverlay>& describe(Tag<HostTurnLlmOverlay>) {
  using R = HostTurnLlmOverlay;
  static const auto description =
      RecordDescription<R>("HostTurnLlmOverlay")
          .defaulted("provider", &R::provider)
          .defaulted("model", &R::model)
          .defaulted("apiKey", &R::api_key)
          .defaulted({"endpoint", {"baseUrl", "base_url"}}, &R::endpoint)
          .defaulted({"openRouterProvider", {"openrouterProvider", "openrouter_provider"}}, &R::open_router_provider)
          .defaulted("byokKey", &R::byok_key);
  return description;
}

const RecordDescription<HostChatTurnStartRequest>& describe(Tag<HostChatTurnStartRequest>) {
  using R = HostChatTurnStartRequest;
  static const auto description = RecordDescription<R>("HostChatTurnStartRequest")
                                      .required({"threadId", {"chatId", "chat_id"}}, &R::thread_id)
                                      .defaulted("text", &R::text)
                                      .defaulted("mode", &R::mode)
                                      .defaulted("jobId", &R::job_id)
                                      .defaulted("workspaceRoot", &R::workspace_root)
                                      .defaulted("llm", &R::llm)
                                      .defaulted("images", &R::images)
                                      .defaulted("turnId", &R::turn_id)
                                      .defaulted("assistantLiveId", &R::assistant_live_id)
                                      .defaulted("modelContent", &R::model_content)
                                      .defaulted("wakeToolPrefs", &R::wake_tool_prefs)
                                      .defaulted("attachedPaths", &R::attached_paths)
                                      .defaulted("interrupt", &R::interrupt)
                                      .defaulted("queuedSendKey", &R::queued_send_key);
  return description;
}

const RecordDescription<HostTurnReplyRequest>& describe(Tag<HostTurnReplyRequest>) {
  static const auto description = RecordDescription<HostTurnReplyRequest>("HostTurnReplyRequest")
                                      .required("requestId", &HostTurnReplyRequest::request_id)
                                      .required("payload", &HostTurnReplyRequest::payload);
  return description;
}

const RecordDescription<HouseToolSeatingSetRequest>& describe(Tag<HouseToolSeatingSetRequest>) {
  using R = HouseToolSeatingSetRequest;
  static const auto description = RecordDescription<R>("HouseToolSeatingSetRequest")
                                      .defaulted("whiteboard", &R::whiteboard, true)
                                      .defaulted("snippets", &R::snippets, true)
                                      .defaulted("browser", &R::browser, true);
  return description;
}

const RecordDescription<LlmSideCallMessage>& describe(Tag<LlmSideCallMessage>) {
  using R = LlmSideCallMessage;
  static const auto description =
      RecordDescription<R>("LlmSideCallMessage").required("role", &R::role).required("content", &R::content);
  return description;
}

const RecordDescription<LlmSideCallRequest>& describe(Tag<LlmSideCallRequest>) {
  using R = LlmSideCallRequest;
  static const auto description = RecordDescription<R>("LlmSideCallRequest")
                                      .required("llm", &R::llm)
                                      .required("messages", &R::messages)
                                      .defaulted("responseFormat", &R::response_format)
                                      .defaulted("maxTokens", &R::max_tokens);
  return description;
}

Result<HostTurnLlmOverlay> read_host_turn_llm_overlay(const Json& value) {
  return read_from_value<HostTurnLlmOverlay>(value);
}

Result<HostChatTurnStartRequest> read_host_chat_turn_start_request(const Json& value) {
  return read_from_value<HostChatTurnStartRequest>(value);
}

Result<HostTurnReplyRequest> read_host_turn_reply_request(const Json& value) {
  return read_from_value<HostTurnReplyRequest>(value);
}

Result<HouseToolSeatingSetRequest> read_house_tool_seating_set_request(const Json& value) {
  return read_from_value<HouseToolSeatingSetRequest>(value);
}

}  // namespace quorvex::records
