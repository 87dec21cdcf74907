#include "orchestrator/run/wake/wake_rounds.h"

#include <utility>

#include "llm/context_slot_messages.h"
#include "llm/provider_message_list.h"
#include "llm/provider_retry.h"
#include "llm/request_body.h"
#include "llm/stream_chat.h"
#include "llm/text_tool_call_recovery.h"
#include "orchestrator/driver/wake_diagnostics.h"
#include "orchestrator/run/wake/reasoning_condenser.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

constexpr std::string_view kMissSummary = "tool_choice_required_miss";
constexpr std::string_view kMissStrippedSummary = "tool_choice_required_miss_dsml_stripped";
constexpr std::string_view kEmptyCompletionSummary = "tool_choice_required_miss_empty_completion";
constexpr std::string_view kBailoutCondensedSummary = "reasoning_bailout_condensed";
constexpr std::string_view kBailoutGenericSummary = "reasoning_bailout_generic";

std::uint64_t elapsed_ms_since(SteadyInstant start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::optional<std::string_view> wake_endpoint(const WakeRun& run) {
  return run.settings.base_url ? std::optional<std::string_view>(*run.settings.base_url) : std::nullopt;
}

// Each message's wire text for the round's requests, written where the kept one does not hold; the texts are
// kept for the next wake.
void write_round_wire_texts(const WakeRun& run) {
  const llm::WireDialect dialect = llm::wire_dialect(run.settings.model, llm::uses_house_endpoint(wake_endpoint(run)));
  llm::write_wire_texts(run.messages, run.settings.model, dialect);
  if (run.wire_keep) run.wire_keep->keep(run.messages);
}

// The round's messages hold their wire texts (write_round_wire_texts), so the body is written from them.
llm::StreamChatRequest attempt_request(const WakeRun& run, WakeStreamRelay& relay,
                                       const runtime::CancellationToken& attempt_token) {
  const std::optional<std::string_view> endpoint = wake_endpoint(run);
  const bool house = llm::uses_house_endpoint(endpoint);
  llm::StreamChatRequest request;
  llm::WrittenRequestBody body =
      llm::write_wake_chat_request(run.settings.model, run.messages, run.tools, kWakeTemperature,
                                   trim_white_space(run.thread_id), house, llm::KeptTexts::hold);
  request.body = std::move(body.record);
  request.body_pieces = llm::sent_body_pieces(std::move(body));
  request.api_key = trimmed(run.settings.api_key);
  request.referer = run.access.provider.referer;
  request.thread_id = trimmed(run.thread_id);
  request.cancel = attempt_token;
  request.endpoint = llm::optional_chat_completions_url(endpoint);
  request.openrouter_url = run.access.provider.openrouter_url;
  request.transfers = run.access.provider.transfers;
  request.model = run.settings.model;
  request.sink = relay.sink();
  if (run.access.stall_limit) {
    request.start_timeout = *run.access.stall_limit;
    request.idle_timeout = *run.access.stall_limit;
  }
  if (run.access.reply_size_limit) request.limits.max_reply_bytes = *run.access.reply_size_limit;
  if (run.access.reply_time_limit) request.reply_time_limit = *run.access.reply_time_limit;
  return request;
}

runtime::Task<Result<llm::StreamedCompletion>> stream_attempt(const WakeRun& run, WakeStreamRelay& relay,
                                                              runtime::CancellationToken attempt_token) {
  relay.relay(AttemptStart{});
  co_return co_await llm::openrouter_stream_chat(attempt_request(run, relay, attempt_token));
}

// The attempts of one round: three at most, 750 ms apart, none after a stop or a final provider error.
runtime::Task<Result<llm::StreamedCompletion>> run_attempts(const WakeRun& run, WakeStreamRelay& relay,
                                                            runtime::CancellationToken attempt_token) {
  std::function<runtime::Task<Result<llm::StreamedCompletion>>(int)> attempt = [&run, &relay,
                                                                                 attempt_token](int) {
    return stream_attempt(run, relay, attempt_token);
  };
  co_return co_await llm::run_provider_attempts<llm::StreamedCompletion>(attempt_token, llm::ProviderRetryPolicy{},
                                                                         std::move(attempt));
}

std::string call_note(const llm::TextToolCallRecovery& recovery) {
  const std::string names = join_nonblank_item_texts(recovery.tool_calls);
  if (recovery.recovered_count == 0) return names;
  return "dsml_recovered:" + std::to_string(recovery.recovered_count) + " " + names;
}

std::string settings_model(const WakeRun& run) { return run.settings.model; }

// The round's runaway reasoning condensed (or not) into a notice; the next round follows.
runtime::Task<void> bail_out(WakeRun& run) {
  std::string reasoning = run.shared.reasoning_copy();
  std::optional<CondensedReasoning> condensed =
      co_await condense_wake_reasoning(reasoning, run.settings, run.thread_id, run.halt, run.access.provider);
  const std::string notice = condensed ? format_bailout_notice(condensed->decisions, condensed->next_move)
                                       : std::string(bailout_closing_paragraph());
  run.messages.push_back(llm::new_chat_message("user", notice));
  run.shared.bailouts.fetch_add(1);
  WakeRecordFields fields;
  fields.model = settings_model(run);
  fields.messages = &run.messages;
  fields.reasoning = std::move(reasoning);
  fields.result_summary = std::string(condensed ? kBailoutCondensedSummary : kBailoutGenericSummary);
  append_wake_record(run, std::move(fields));
}

}  // namespace

std::string wake_assistant_id(std::string_view job_id, std::uint32_t round) {
  return "roduzazed:" + std::string(job_id) + ":" + std::to_string(round);
}

void append_wake_record(WakeRun& run, WakeRecordFields fields) {
  orchestrator::table::WakeRecord record = orchestrator::table::new_orchestrator_wake(run.job_id, "roduzazed", fields.model);
  if (fields.messages) record.messages = llm::provider_messages_with_cache_control(*fields.messages, fields.model);
  if (fields.tool_calls)
    for (const llm::ProviderToolCall& call : *fields.tool_calls) record.tool_calls.push_back(llm::tool_call_json(call));
  record.usage = fields.usage;
  record.reasoning = std::move(fields.reasoning);
  record.result = std::move(fields.result);
  record.error = std::move(fields.error);
  record.decision_action = std::move(fields.decision_action);
  record.result_summary = std::move(fields.result_summary);
  if (run.session.coding_thread_id) record.coding_thread_id = *run.session.coding_thread_id;
  record.elapsed_ms = elapsed_ms_since(run.round_start);
  if (run.record_wake) run.record_wake(std::move(record));
}

std::string misses_in_a_row_error() {
  return "the model answered " + std::to_string(kMaxMissesInARow) +
         " times in a row without choosing a step (no tool call), so the run stopped asking it again.";
}

runtime::Task<Result<WakeDecision>> run_wake_rounds(WakeRun& run) {
  WakeStreamRelay relay(run.feed, run.assistant_id, run.settings.model, run.shared);
  std::uint32_t misses_in_a_row = 0;
  // After a miss: ends the wake once the misses in a row reach their bound (the record says why).
  auto misses_exhausted = [&run, &misses_in_a_row]() -> bool {
    if (++misses_in_a_row < kMaxMissesInARow) return false;
    WakeRecordFields fields;
    fields.model = settings_model(run);
    fields.messages = &run.messages;
    fields.usage = run.usage;
    fields.reasoning = run.reasoning;
    fields.result = "failed";
    fields.error = misses_in_a_row_error();
    append_wake_record(run, std::move(fields));
    return true;
  };
  for (;;) {
    run.round_start = std::chrono::steady_clock::now();
    if (run.halt.is_cancelled()) {
      WakeRecordFields fields;
      fields.model = settings_model(run);
      fields.messages = &run.messages;
      fields.result = "cancelled";
      fields.error = "stopped";
      append_wake_record(run, std::move(fields));
      co_return Err(std::string(kWakeStoppedError));
    }
    const runtime::CancellationToken attempt_token = run.halt.child();
    relay.start_round(attempt_token, run.round_start);
    run.messages = llm::normalize_context_messages(std::move(run.messages));
    write_round_wire_texts(run);

    Result<llm::StreamedCompletion> streamed = co_await run_attempts(run, relay, attempt_token);
    if (!streamed.ok()) {
      const std::string error = streamed.error();
      if (run.shared.bailout.load()) {
        co_await bail_out(run);
        continue;
      }
      WakeRecordFields fields;
      fields.model = settings_model(run);
      fields.messages = &run.messages;
      fields.usage = run.usage;
      fields.reasoning = run.reasoning;
      if (run.halt.is_cancelled() || error == llm::kStoppedError) {
        fields.result = "cancelled";
        fields.error = error;
        append_wake_record(run, std::move(fields));
        co_return Err(std::string(kDecisionFailedPrefix) + error);
      }
      if (is_tool_call_miss_code(error)) {
        fields.result_summary = std::string(kEmptyCompletionSummary);
        append_wake_record(run, std::move(fields));
        if (misses_exhausted()) co_return Err(std::string(kDecisionFailedPrefix) + misses_in_a_row_error());
        run.messages.push_back(wake_tool_required_diagnostic());
        continue;
      }
      fields.result = "failed";
      fields.error = error;
      append_wake_record(run, std::move(fields));
      co_return Err(std::string(kDecisionFailedPrefix) + error);
    }

    llm::StreamedCompletion completion = std::move(streamed).value();
    relay.final_snapshot(completion.content, completion.reasoning);
    llm::add_llm_usage(run.usage, completion.usage);
    run.reported_model = completion.model;
    if (!is_blank(completion.reasoning)) run.reasoning = completion.reasoning;
    llm::TextToolCallRecovery recovery =
        llm::recover_text_tool_calls(completion.content, std::move(completion.tool_calls));

    RoundSnapshot round;
    round.messages = run.messages;
    round.usage = completion.usage;
    round.model = completion.model;
    round.call_note = call_note(recovery);

    if (!recovery.tool_calls.empty()) {
      misses_in_a_row = 0;
      round.tool_calls = recovery.tool_calls;
      run.messages.push_back(llm::new_assistant_tool_calls_message(recovery.text, std::move(recovery.tool_calls)));
      BatchOutcome outcome = co_await handle_tool_batch(run, round);
      if (outcome.kind == BatchOutcome::Kind::Decided) co_return std::move(*outcome.decision);
      if (outcome.kind == BatchOutcome::Kind::Stopped) co_return Err(std::string(kWakeStoppedError));
      continue;
    }

    WakeRecordFields fields;
    fields.model = round.model;
    fields.messages = &round.messages;
    fields.usage = round.usage;
    fields.reasoning = run.reasoning;
    fields.result_summary = std::string(recovery.markup_stripped ? kMissStrippedSummary : kMissSummary);
    append_wake_record(run, std::move(fields));
    if (!is_blank(recovery.text)) run.messages.push_back(llm::new_chat_message("assistant", recovery.text));
    if (misses_exhausted()) co_return Err(std::string(kDecisionFailedPrefix) + misses_in_a_row_error());
    run.messages.push_back(wake_tool_required_diagnostic());
  }
}

}  // namespace quorvex::orchestrator::run
