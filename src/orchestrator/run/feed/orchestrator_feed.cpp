#include "orchestrator/run/feed/orchestrator_feed.h"

#include <utility>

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
  return Json{{"assistantId", assistant_id}, {"model", model}, {"phase", "wake_start"}};
}

Json assistant_snapshot_item(std::string_view assistant_id, std::string_view model, std::string_view content_fragment,
                             bool content_replace, std::string_view reasoning_fragment, bool reasoning_replace) {
  return Json{{"assistantId", assistant_id},
              {"contentFragment", content_fragment},
              {"contentReplace", content_replace},
              {"model", model},
              {"phase", "assistant"},
              {"reasoningFragment", reasoning_fragment},
              {"reasoningReplace", reasoning_replace},
              {"streaming", true}};
}

Json tool_start_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                     std::string_view tool_name, Json arguments) {
  return Json{{"arguments", std::move(arguments)}, {"assistantId", assistant_id}, {"model", model},
              {"phase", "tool_start"},             {"toolCallId", tool_call_id},  {"toolName", tool_name}};
}

Json tool_result_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                      std::string_view tool_name, Json arguments, std::string_view result_text, bool ok) {
  return Json{{"arguments", std::move(arguments)},
              {"assistantId", assistant_id},
              {"model", model},
              {"ok", ok},
              {"phase", "tool_result"},
              {"resultText", result_text},
              {"toolCallId", tool_call_id},
              {"toolName", tool_name}};
}

Json ignored_tool_result_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                              std::string_view tool_name, Json arguments, std::string_view result_text,
                              std::string_view reason) {
  Json item = tool_result_item(assistant_id, model, tool_call_id, tool_name, std::move(arguments), result_text, false);
  item["ignored"] = true;
  item["reason"] = reason;
  return item;
}

Json handoff_seal_item(std::string_view assistant_id, std::string_view model, std::string_view content,
                       std::string_view reasoning) {
  return Json{{"assistantId", assistant_id},
              {"content", content},
              {"model", model},
              {"phase", "wake_seal"},
              {"reasoning", reasoning}};
}

Json close_seal_item(std::string_view assistant_id, std::string_view model, std::string_view close_action,
                     std::string_view summary, std::string_view reasoning) {
  Json item = handoff_seal_item(assistant_id, model, summary, reasoning);
  item["closeAction"] = close_action;
  item["summary"] = summary;
  return item;
}

}  // namespace quorvex::orchestrator::run
