#include "roduzazed/wake_opening.h"

#include <utility>

#include "llm/provider_message_list.h"
#include "support/text.h"

namespace quorvex::roduzazed {
namespace {

std::vector<Json> message_records(std::span<const llm::ProviderChatMessage> messages, std::string_view model) {
  return llm::provider_messages_with_cache_control(messages, model);
}

std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point started) {
  const auto elapsed = std::chrono::steady_clock::now() - started;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace

OpenWake open_roduzazed_wake(const ControllerContext& context, std::string_view job_id,
                             std::string_view coding_thread_id, std::string_view actor, std::string_view model,
                             std::span<const llm::ProviderChatMessage> messages) {
  OpenWake wake{new_roduzazed_wake(job_id, actor, model), std::chrono::steady_clock::now()};
  wake.record.result = "running";
  wake.record.messages = message_records(messages, model);
  if (!is_blank(coding_thread_id)) wake.record.coding_thread_id = std::string(coding_thread_id);
  record_roduzazed_wake(context, wake.record);
  return wake;
}

void close_roduzazed_wake(const ControllerContext& context, OpenWake wake, std::string_view job_id,
                          WakeClose close) {
  WakeRecord& record = wake.record;
  record.usage = close.usage;
  record.messages = message_records(close.messages, record.model);
  record.tool_calls.clear();
  for (const llm::ProviderToolCall& call : close.tool_calls) record.tool_calls.push_back(llm::tool_call_json(call));
  record.reasoning = std::move(close.reasoning);
  record.result = std::move(close.result);
  record.error = std::move(close.error);
  record.result_summary = std::move(close.result_summary);
  record.structured_output = std::move(close.structured_output);
  record.raw_structured_content = std::move(close.raw_structured_content);
  if (is_blank(close.coding_thread_id)) {
    record.coding_thread_id.reset();
  } else {
    record.coding_thread_id = std::move(close.coding_thread_id);
  }
  record.elapsed_ms = elapsed_ms_since(wake.started);
  if (is_blank(record.job_id)) record.job_id = std::string(job_id);
  record_roduzazed_wake(context, std::move(record));
}

}  // namespace quorvex::roduzazed
