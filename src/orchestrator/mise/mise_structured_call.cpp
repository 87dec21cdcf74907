#include "orchestrator/mise/mise_structured_call.h"

#include "llm/provider_retry.h"
#include "support/text.h"

namespace quorvex::orchestrator::mise {
namespace {

std::uint64_t elapsed_ms_since(MiseClock::time_point started) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(MiseClock::now() - started).count();
  return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

void complete_ok(orchestrator::table::WakeRecord& record, const MiseCallSuccess& success,
                 const std::vector<llm::ProviderChatMessage>& messages, const MiseCallContext& context,
                 MiseClock::time_point started) {
  if (!is_blank(success.served_model)) record.model = success.served_model;
  record.usage = success.usage;
  record.messages = mise_wake_messages(messages);
  record.reasoning = success.reasoning;
  record.raw_structured_content = success.raw_text;
  record.structured_output = success.structured_output;
  if (!is_blank(success.raw_text)) {
    record.result_summary = success.raw_text;
  } else if (success.structured_output) {
    record.result_summary = success.structured_output->dump();
  } else {
    record.result_summary.clear();
  }
  record.result = "ok";
  record.error.reset();
  record.coding_thread_id = context.coding_thread_id;
  record.elapsed_ms = elapsed_ms_since(started);
}

void complete_failed(orchestrator::table::WakeRecord& record, std::string_view error, const MiseCallContext& context,
                     MiseClock::time_point started) {
  record.result = error == llm::kStoppedError ? "cancelled" : "failed";
  record.error = std::string(error);
  record.coding_thread_id = context.coding_thread_id;
  record.elapsed_ms = elapsed_ms_since(started);
}

}  // namespace

void sink_wake(const MiseCallContext& context, const orchestrator::table::WakeRecord& record) {
  if (context.wake_sink) context.wake_sink(record);
}

llm::StructuredCallInputs mise_structured_inputs(const MiseCallContext& context, const MiseStructuredRequest& request) {
  llm::StructuredCallInputs inputs;
  inputs.api_key = context.api_key;
  inputs.model = context.model;
  inputs.messages = request.messages;
  inputs.tool_name = request.agent_id;
  inputs.schema = request.schema;
  inputs.temperature = request.temperature;
  if (context.endpoint && !is_blank(*context.endpoint)) inputs.endpoint = trimmed(*context.endpoint);
  inputs.referer = context.referer;
  inputs.title = std::string(kMiseRequestTitle);
  inputs.cancel = context.cancel;
  inputs.openrouter_url = context.openrouter_url;
  inputs.transfers = context.transfers;
  inputs.attempt_time_limit = context.attempt_time_limit;
  return inputs;
}

std::vector<Json> mise_wake_messages(const std::vector<llm::ProviderChatMessage>& messages) {
  std::vector<Json> out;
  out.reserve(messages.size());
  for (const llm::ProviderChatMessage& message : messages) {
    out.push_back(Json{{"role", message.role}, {"content", message.content}});
  }
  return out;
}

orchestrator::table::WakeRecord start_mise_wake(const MiseCallContext& context, std::string_view actor,
                                      const std::vector<llm::ProviderChatMessage>& messages) {
  orchestrator::table::WakeRecord record = orchestrator::table::new_orchestrator_wake(context.job_id, actor, context.model);
  record.messages = mise_wake_messages(messages);
  record.coding_thread_id = context.coding_thread_id;
  record.result = "running";
  sink_wake(context, record);
  return record;
}

void finish_mise_wake_ok(orchestrator::table::WakeRecord record, const MiseCallSuccess& success,
                         const std::vector<llm::ProviderChatMessage>& messages, const MiseCallContext& context,
                         MiseClock::time_point started) {
  complete_ok(record, success, messages, context, started);
  sink_wake(context, record);
}

void finish_mise_wake_failed(orchestrator::table::WakeRecord record, std::string_view error, const MiseCallContext& context,
                             MiseClock::time_point started) {
  complete_failed(record, error, context, started);
  sink_wake(context, record);
}

void record_mise_call_wake(const MiseCallContext& context, std::string_view actor, const MiseCallSuccess& success,
                           const std::vector<llm::ProviderChatMessage>& messages, MiseClock::time_point started) {
  orchestrator::table::WakeRecord record = orchestrator::table::new_orchestrator_wake(context.job_id, actor, context.model);
  complete_ok(record, success, messages, context, started);
  sink_wake(context, record);
}

void record_failed_mise_wake(const MiseCallContext& context, std::string_view actor,
                             const std::vector<llm::ProviderChatMessage>& messages, std::string_view error,
                             MiseClock::time_point started) {
  orchestrator::table::WakeRecord record = orchestrator::table::new_orchestrator_wake(context.job_id, actor, context.model);
  record.messages = mise_wake_messages(messages);
  complete_failed(record, error, context, started);
  sink_wake(context, record);
}

}  // namespace quorvex::orchestrator::mise
