#include "orchestrator/run/feed/orchestrator_feed.h"

#include <utility>

#include "orchestrator/run/feed/wake_feed_items.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {

void WakeFeed::send(const Json& item) const {
  if (is_blank(thread_id) || !emit) return;
  emit(job_id, thread_id, item);
}

runtime::Task<void> emit_orchestrator_feed(Json item, const WakeFeed& feed, const runtime::CancellationToken& token) {
  if (!token.is_cancelled()) feed.send(item);
  co_return;
}

Json wake_start_item(std::string_view assistant_id, std::string_view model) {
  return records::to_json_value(WakeStartItem{{}, std::string(assistant_id), std::string(model)});
}

Json assistant_snapshot_item(std::string_view assistant_id, std::string_view model, std::string_view content_fragment,
                             bool content_replace, std::string_view reasoning_fragment, bool reasoning_replace) {
  return records::to_json_value(AssistantSnapshotItem{{},
                                                      std::string(assistant_id),
                                                      std::string(model),
                                                      std::string(content_fragment),
                                                      content_replace,
                                                      std::string(reasoning_fragment),
                                                      reasoning_replace,
                                                      true});
}

Json tool_start_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                     std::string_view tool_name, Json arguments) {
  return records::to_json_value(ToolStartItem{{},
                                              std::string(assistant_id),
                                              std::string(model),
                                              std::string(tool_call_id),
                                              std::string(tool_name),
                                              std::move(arguments)});
}

namespace {

ToolResultItem tool_result(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                           std::string_view tool_name, Json arguments, std::string_view result_text, bool ok) {
  return ToolResultItem{{},
                        std::string(assistant_id),
                        std::string(model),
                        std::string(tool_call_id),
                        std::string(tool_name),
                        std::move(arguments),
                        std::string(result_text),
                        ok,
                        std::nullopt,
                        std::nullopt};
}

WakeSealItem seal(std::string_view assistant_id, std::string_view model, std::string_view content,
                  std::string_view reasoning) {
  return WakeSealItem{{},           std::string(assistant_id), std::string(model), std::string(content),
                      std::string(reasoning), std::nullopt, std::nullopt};
}

}  // namespace

Json tool_result_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                      std::string_view tool_name, Json arguments, std::string_view result_text, bool ok) {
  return records::to_json_value(
      tool_result(assistant_id, model, tool_call_id, tool_name, std::move(arguments), result_text, ok));
}

Json ignored_tool_result_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                              std::string_view tool_name, Json arguments, std::string_view result_text,
                              std::string_view reason) {
  ToolResultItem item = tool_result(assistant_id, model, tool_call_id, tool_name, std::move(arguments), result_text, false);
  item.ignored = true;
  item.reason = std::string(reason);
  return records::to_json_value(item);
}

Json handoff_seal_item(std::string_view assistant_id, std::string_view model, std::string_view content,
                       std::string_view reasoning) {
  return records::to_json_value(seal(assistant_id, model, content, reasoning));
}

Json close_seal_item(std::string_view assistant_id, std::string_view model, std::string_view close_action,
                     std::string_view summary, std::string_view reasoning) {
  WakeSealItem item = seal(assistant_id, model, summary, reasoning);
  item.close_action = std::string(close_action);
  item.summary = std::string(summary);
  return records::to_json_value(item);
}

}  // namespace quorvex::orchestrator::run
