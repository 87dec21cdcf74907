#include "orchestrator/lite/lite_wakes.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "brain/thread_load.h"
#include "llm/provider_message_list.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point started) {
  const auto elapsed = std::chrono::steady_clock::now() - started;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::uint32_t floored_difference(std::uint32_t value, std::uint32_t baseline) {
  return value > baseline ? value - baseline : 0;
}

llm::LlmUsage usage_above(const llm::LlmUsage& usage, const llm::LlmUsage& baseline) {
  llm::LlmUsage own;
  own.prompt_tokens = floored_difference(usage.prompt_tokens, baseline.prompt_tokens);
  own.completion_tokens = floored_difference(usage.completion_tokens, baseline.completion_tokens);
  own.total_tokens = floored_difference(usage.total_tokens, baseline.total_tokens);
  own.cached_tokens = floored_difference(usage.cached_tokens, baseline.cached_tokens);
  own.cost = std::max(0.0, usage.cost - baseline.cost);
  return own;
}

std::optional<std::string> thread_of(std::string_view coding_thread_id) {
  if (is_blank(coding_thread_id)) return std::nullopt;
  return std::string(coding_thread_id);
}

}  // namespace

InFlightWake open_orchestrator_wake(const orchestrator::table::ControllerContext& context, std::string_view job_id,
                                 std::string_view coding_thread_id, std::string_view actor, std::string_view model,
                                 const std::vector<llm::ProviderChatMessage>& messages) {
  InFlightWake wake{orchestrator::table::new_orchestrator_wake(job_id, actor, model), std::chrono::steady_clock::now()};
  wake.record.result = "running";
  wake.record.messages = llm::provider_messages_with_cache_control(messages, model);
  wake.record.coding_thread_id = thread_of(coding_thread_id);
  orchestrator::table::record_orchestrator_wake(context, wake.record);
  return wake;
}

void close_orchestrator_wake(const orchestrator::table::ControllerContext& context, InFlightWake wake, std::string_view job_id,
                          std::string_view coding_thread_id, const std::vector<llm::ProviderChatMessage>& messages,
                          WakeClosing closing) {
  orchestrator::table::WakeRecord& record = wake.record;
  record.usage = closing.usage;
  record.messages = llm::provider_messages_with_cache_control(messages, record.model);
  record.tool_calls = std::move(closing.tool_calls);
  record.reasoning = std::move(closing.reasoning);
  record.result = std::move(closing.result);
  record.error = std::move(closing.error);
  record.result_summary = std::move(closing.result_summary);
  record.structured_output = std::move(closing.structured_output);
  record.raw_structured_content = std::move(closing.raw_structured_content);
  record.coding_thread_id = thread_of(coding_thread_id);
  record.elapsed_ms = elapsed_ms_since(wake.started);
  if (is_blank(record.job_id)) record.job_id = std::string(job_id);
  orchestrator::table::record_orchestrator_wake(context, std::move(record));
}

void record_coding_wake(const orchestrator::table::ControllerContext& context, std::string_view job_id,
                        std::string_view coding_thread_id, std::string_view model, std::string_view instruction,
                        const llm::LlmUsage& baseline, const CodingTurnEnd& turn,
                        std::chrono::steady_clock::time_point started) {
  InFlightWake wake{orchestrator::table::new_orchestrator_wake(job_id, "coding", model), started};
  wake.record.turn_id = turn.turn_id;
  WakeClosing closing;
  closing.usage = usage_above(turn.usage.value_or(llm::LlmUsage{}), baseline);
  closing.result = turn.result;
  closing.error = turn.error;
  closing.result_summary = turn.reply_text;
  close_orchestrator_wake(context, std::move(wake), job_id, coding_thread_id,
                       {llm::new_chat_message("user", instruction)}, std::move(closing));
}

Result<Json> load_stored_chat_thread(const ports::AppPaths& paths, brain::HistoryStores& stores,
                                     std::string_view project_folder, std::string_view thread_id) {
  Result<std::filesystem::path> file =
      paths::workspace_history_db_path_for_root(paths, std::filesystem::path(std::string(project_folder)));
  if (!file.ok()) return Err(file.error());
  Result<std::shared_ptr<brain::HistoryStore>> store = stores.open(*file);
  if (!store.ok()) return Err(store.error());
  Result<std::optional<Json>> thread = brain::load_stored_thread(**store, thread_id);
  if (!thread.ok()) return Err(thread.error());
  if (!thread->has_value()) return Err(std::string(kNoStoredThreadError));
  return std::move(**thread);
}

}  // namespace quorvex::orchestrator::lite
