#include "orchestrator/run/feed/wake_feed_items.h"

#include "records/record_json.h"

namespace quorvex::orchestrator::run {

const records::RecordDescription<WakeStartItem>& describe(records::Tag<WakeStartItem>) {
  using R = WakeStartItem;
  static const auto description = records::RecordDescription<R>("WakeStartItem")
                                      .required("phase", &R::phase)
                                      .required("assistantId", &R::assistant_id)
                                      .required("model", &R::model);
  return description;
}

const records::RecordDescription<AssistantSnapshotItem>& describe(records::Tag<AssistantSnapshotItem>) {
  using R = AssistantSnapshotItem;
  static const auto description = records::RecordDescription<R>("AssistantSnapshotItem")
                                      .required("phase", &R::phase)
                                      .required("assistantId", &R::assistant_id)
                                      .required("model", &R::model)
                                      .required("contentFragment", &R::content_fragment)
                                      .required("contentReplace", &R::content_replace)
                                      .required("reasoningFragment", &R::reasoning_fragment)
                                      .required("reasoningReplace", &R::reasoning_replace)
                                      .required("streaming", &R::streaming);
  return description;
}

const records::RecordDescription<ToolStartItem>& describe(records::Tag<ToolStartItem>) {
  using R = ToolStartItem;
  static const auto description = records::RecordDescription<R>("ToolStartItem")
                                      .required("phase", &R::phase)
                                      .required("assistantId", &R::assistant_id)
                                      .required("model", &R::model)
                                      .required("toolCallId", &R::tool_call_id)
                                      .required("toolName", &R::tool_name)
                                      .required("arguments", &R::arguments);
  return description;
}

const records::RecordDescription<ToolResultItem>& describe(records::Tag<ToolResultItem>) {
  using R = ToolResultItem;
  static const auto description = records::RecordDescription<R>("ToolResultItem")
                                      .required("phase", &R::phase)
                                      .required("assistantId", &R::assistant_id)
                                      .required("model", &R::model)
                                      .required("toolCallId", &R::tool_call_id)
                                      .required("toolName", &R::tool_name)
                                      .required("arguments", &R::arguments)
                                      .required("resultText", &R::result_text)
                                      .required("ok", &R::ok)
                                      .optional("ignored", &R::ignored)
                                      .omit_when_absent()
                                      .optional("reason", &R::reason)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<WakeSealItem>& describe(records::Tag<WakeSealItem>) {
  using R = WakeSealItem;
  static const auto description = records::RecordDescription<R>("WakeSealItem")
                                      .required("phase", &R::phase)
                                      .required("assistantId", &R::assistant_id)
                                      .required("model", &R::model)
                                      .required("content", &R::content)
                                      .required("reasoning", &R::reasoning)
                                      .optional("closeAction", &R::close_action)
                                      .omit_when_absent()
                                      .optional("summary", &R::summary)
                                      .omit_when_absent();
  return description;
}

}  // namespace quorvex::orchestrator::run
