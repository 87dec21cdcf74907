// The tool calls of one round, in the order the model gave them, and the decision they come to.

#include <utility>

#include "agent/current_versions/deposit_coverage.h"
#include "llm/context_slot_messages.h"
#include "orchestrator/driver/coding_turn_readers.h"
#include "orchestrator/driver/driver_tools.h"
#include "orchestrator/run/wake/wake_rounds.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

constexpr std::string_view kIgnoredReason = "handoff_in_same_batch";

std::string close_ignored_text(std::string_view name) {
  return "`" + std::string(name) + "` is not valid in the same turn as `" + std::string(kHandoffTool) +
         "` with instructions_to_coding_agent_this_turn. Ignored. The coding handoff is the only outcome of this turn.";
}

std::string already_filled_text() {
  return "`" + std::string(kHandoffTool) +
         "` already filled this turn. One coding agent only \u2014 do not call it again. Files not applied.";
}

std::string without_instructions_text() {
  return "`" + std::string(kHandoffTool) +
         "` requires non-empty instructions_to_coding_agent_this_turn. Files not applied. Call again with "
         "existing_files_to_edit, new_files_to_create, and instructions_to_coding_agent_this_turn.";
}

std::string not_offered_text(std::string_view name) {
  return "Tool `" + std::string(name) + "` is not available in the current catalog.";
}

std::string failed_text(std::string_view name, std::string_view error) {
  return "Tool `" + std::string(name) + "` failed: " + std::string(error);
}

std::string unknown_tool_text(std::string_view name, bool read_tools) {
  return "Unknown tool `" + std::string(name) + "`. Available: " +
         (read_tools ? "files_to_pass_coding_agent_this_turn, inspect_file, search_repo, research_codebase, "
                       "mark_outcome_as_fully_delivered, or blocked"
                     : "files_to_pass_coding_agent_this_turn, mark_outcome_as_fully_delivered, or blocked") +
         ".";
}

bool is_handoff_with_instructions(const llm::ProviderToolCall& call) {
  return canonical_research_tool_name(call.function.name) == kHandoffTool &&
         !read_coding_instructions(parse_json_text_or_empty(call.function.arguments)).empty();
}

// The session's deposit as the host reads it: how far it covers each path.
void add_path_coverage(Json& arguments, const OrchestratorSession& session) {
  if (!arguments.is_object() || !session.current_versions_deposit) return;
  arguments["hostPathCoverage"] = tools::merge_current_versions_entries(*session.current_versions_deposit);
}

// Folds a host run's CURRENT VERSIONS into the session and re-seats the slot-8 message when it changed.
void apply_current_versions(WakeRun& run, const host::WorkspaceToolOutcome& outcome) {
  if (!refresh_session_current_versions(run.session, outcome.current_versions, outcome.paths, outcome.reset)) return;
  const std::string text = trimmed(run.session.latest_current_versions_content);
  if (text.empty())
    llm::clear_slot_eight_messages(run.messages);
  else
    llm::put_slot_system_message(run.messages, text);
}

struct HostRun {
  bool stopped = false;
  bool ok = false;
  std::string text;
};

runtime::Task<HostRun> run_host_tool(WakeRun& run, std::string thread_id, const std::string& name, Json arguments,
                                     const std::string& call_id) {
  Result<host::WorkspaceToolOutcome> outcome = Err(std::string("No workspace tool host."));
  if (run.run_tool)
    outcome = co_await run.run_tool(run.job_id, std::move(thread_id), name, std::move(arguments), call_id,
                                    provider_settings_arg(run.settings), run.halt);
  HostRun result;
  if (!outcome.ok()) {
    if (run.halt.is_cancelled()) {
      result.stopped = true;
      co_return result;
    }
    result.text = failed_text(name, outcome.error());
    co_return result;
  }
  apply_current_versions(run, *outcome);
  result.ok = true;
  result.text = std::move(outcome->result);
  co_return result;
}

WakeRecordFields round_fields(const WakeRun& run, const RoundSnapshot& round) {
  WakeRecordFields fields;
  fields.model = round.model;
  fields.messages = &round.messages;
  fields.tool_calls = &round.tool_calls;
  fields.usage = round.usage;
  fields.reasoning = run.reasoning;
  return fields;
}

runtime::Task<WakeDecision> close_decision(WakeRun& run, const RoundSnapshot& round, const std::string& name,
                                           const Json& arguments) {
  Result<CloseAction> close = read_blocked_call(name, arguments);
  WakeDecision decision;
  if (close.ok()) {
    decision.action = close->status;
    decision.summary = close->summary;
    decision.blocker = close->blocker;
  }
  const std::string model = run.reported_model.value_or("");
  co_await emit_orchestrator_feed(close_seal_item(run.assistant_id, model, decision.action, decision.summary, run.reasoning),
                               run.feed, run.halt);
  WakeRecordFields fields = round_fields(run, round);
  fields.decision_action = decision.action;
  fields.result_summary = decision.summary;
  append_wake_record(run, std::move(fields));
  co_return decision;
}

runtime::Task<WakeDecision> handoff_decision(WakeRun& run, const RoundSnapshot& round) {
  WakeDecision decision;
  decision.action = "message";
  for (auto& [slot, handoff] : run.handoffs) decision.handoffs.push_back(std::move(handoff));
  run.handoffs.clear();
  decision.message = decision.handoffs.front().text;
  const std::string model = run.reported_model.value_or("");
  co_await emit_orchestrator_feed(handoff_seal_item(run.assistant_id, model, *decision.message, run.reasoning), run.feed,
                               run.halt);
  WakeRecordFields fields = round_fields(run, round);
  fields.decision_action = "message";
  fields.result_summary = *decision.message;
  append_wake_record(run, std::move(fields));
  co_return decision;
}

BatchOutcome decided(WakeDecision decision) {
  BatchOutcome outcome;
  outcome.kind = BatchOutcome::Kind::Decided;
  outcome.decision = std::move(decision);
  return outcome;
}

// One tool call of the batch, as its handler sees it.
struct BatchCall {
  WakeRun& run;
  const RoundSnapshot& round;
  const llm::ProviderToolCall& call;
  const std::string& name;
  const Json& arguments;
  const std::string& model;
  bool handoff_pending = false;

  void answer(std::string text) const { run.messages.push_back(llm::new_tool_result_message(call.id, std::move(text))); }

  runtime::Task<void> feed(Json item) const { co_await emit_orchestrator_feed(std::move(item), run.feed, run.halt); }

  runtime::Task<void> feed_start() const {
    co_await feed(tool_start_item(run.assistant_id, model, call.id, name, arguments));
  }

  // The call's result in the feed, then as the model's answer.
  runtime::Task<void> answer_with_result(std::string text, bool ok) const {
    co_await feed(tool_result_item(run.assistant_id, model, call.id, name, arguments, text, ok));
    answer(std::move(text));
  }
};

// What a call came to: the batch goes on after an answered call; a decision or a stop ends it.
struct CallStep {
  enum class Kind { Answered, Decided, Stopped } kind = Kind::Answered;
  std::optional<WakeDecision> decision;
};

CallStep answered() { return CallStep{}; }
CallStep stopped() { return CallStep{CallStep::Kind::Stopped, std::nullopt}; }

// `blocked` and `mark_outcome_as_fully_delivered` close the job, unless a coding handoff with
// instructions is in the same batch: then they are ignored.
runtime::Task<CallStep> close_call(const BatchCall& batch) {
  if (!batch.handoff_pending) {
    WakeDecision decision = co_await close_decision(batch.run, batch.round, batch.name, batch.arguments);
    co_return CallStep{CallStep::Kind::Decided, std::move(decision)};
  }
  const std::string text = close_ignored_text(batch.name);
  co_await batch.feed(ignored_tool_result_item(batch.run.assistant_id, batch.model, batch.call.id, batch.name,
                                               batch.arguments, text, kIgnoredReason));
  batch.answer(text);
  co_return answered();
}

// The coding handoff: one per batch, with instructions; the host applies its files to the slot's
// coding thread and the handoff waits for the batch's end.
runtime::Task<CallStep> handoff_call(const BatchCall& batch) {
  WakeRun& run = batch.run;
  const std::string instructions = read_coding_instructions(batch.arguments);
  const std::string slot = default_coding_slot();
  co_await batch.feed_start();
  if (run.handoffs.contains(slot)) {
    co_await batch.answer_with_result(already_filled_text(), false);
    co_return answered();
  }
  if (instructions.empty()) {
    co_await batch.answer_with_result(without_instructions_text(), false);
    co_return answered();
  }
  const std::string thread = coding_thread_for_slot(run.session, slot).value_or(run.thread_id);
  Json host_arguments = batch.arguments;
  if (host_arguments.is_object()) {
    host_arguments["slot"] = slot;
    add_path_coverage(host_arguments, run.session);
  }
  HostRun ran = co_await run_host_tool(run, thread, batch.name, std::move(host_arguments), batch.call.id);
  if (ran.stopped) co_return stopped();
  if (ran.ok) run.handoffs[slot] = PendingHandoff{slot, instructions};
  co_await batch.answer_with_result(std::move(ran.text), ran.ok);
  co_return answered();
}

// The read tools, run by the host on the session's thread when the catalogue offers them.
runtime::Task<CallStep> read_call(const BatchCall& batch) {
  WakeRun& run = batch.run;
  if (!run.read_tools) {
    co_await batch.answer_with_result(not_offered_text(batch.name), false);
    co_return answered();
  }
  co_await batch.feed_start();
  Json host_arguments = batch.arguments;
  if (batch.name == "inspect_file") add_path_coverage(host_arguments, run.session);
  HostRun ran = co_await run_host_tool(run, run.thread_id, batch.name, std::move(host_arguments), batch.call.id);
  if (ran.stopped) co_return stopped();
  co_await batch.answer_with_result(std::move(ran.text), ran.ok);
  co_return answered();
}

runtime::Task<CallStep> unknown_call(const BatchCall& batch) {
  batch.answer(unknown_tool_text(batch.name, batch.run.read_tools));
  co_return answered();
}

using CallHandler = runtime::Task<CallStep> (*)(const BatchCall&);

// The handler of a tool the driver may call, by its canonical name: the close tools end the wake, the
// hand-off tool fills a slot, the read tools run on the host.
CallHandler handler_of(std::string_view name) {
  if (is_close_tool_name(name)) return close_call;
  if (!is_wake_tool_name(name)) return unknown_call;
  return is_wake_read_tool_name(name) ? read_call : handoff_call;
}

// The round's wake record when no decision came of it.
void append_round_record(WakeRun& run, const RoundSnapshot& round, bool was_stopped) {
  WakeRecordFields fields = round_fields(run, round);
  if (was_stopped) {
    fields.result = "cancelled";
    fields.error = "stopped";
  }
  fields.result_summary = round.call_note;
  append_wake_record(run, std::move(fields));
}

}  // namespace

runtime::Task<BatchOutcome> handle_tool_batch(WakeRun& run, const RoundSnapshot& round) {
  bool handoff_pending = false;
  for (const llm::ProviderToolCall& call : round.tool_calls)
    if (is_handoff_with_instructions(call)) handoff_pending = true;
  const std::string model = run.reported_model.value_or("");

  for (const llm::ProviderToolCall& call : round.tool_calls) {
    const std::string name = canonical_research_tool_name(call.function.name);
    const Json arguments = parse_json_text_or_empty(call.function.arguments);
    const BatchCall batch{run, round, call, name, arguments, model, handoff_pending};
    CallStep step = co_await handler_of(name)(batch);
    if (step.kind == CallStep::Kind::Decided) co_return decided(std::move(*step.decision));
    if (step.kind == CallStep::Kind::Stopped) {
      append_round_record(run, round, true);
      co_return BatchOutcome{BatchOutcome::Kind::Stopped, std::nullopt};
    }
  }

  if (!run.handoffs.empty()) co_return decided(co_await handoff_decision(run, round));
  append_round_record(run, round, false);
  co_return BatchOutcome{};
}

}  // namespace quorvex::orchestrator::run
