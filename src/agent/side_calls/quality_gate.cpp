#include "agent/side_calls/quality_gate.h"

#include <limits>
#include <memory>
#include <utility>

#include "records/json_schema.h"
#include "agent/feed/host_turn_feed_records.h"
#include "agent/side_calls/quality_gate_relay.h"
#include "llm/context_slot_messages.h"
#include "llm/forced_tool_completion.h"
#include "llm/provider_retry.h"
#include "llm/side_call_trace.h"
#include "runtime/timer.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/stream/stream_feed.h"

namespace quorvex::gates {

namespace {

using GateCompletion = llm::StructuredCompletion<records::turn_gate::QualityGateReply>;


feed::HostTurnFeedIdentity gate_identity(const QualityGateInput& input) {
  return feed::HostTurnFeedIdentity{"",
                                    input.thread_id,
                                    input.policy,
                                    input.window_label,
                                    input.session_id,
                                    input.turn_id,
                                    input.wake_index};
}

void emit_gate_event(const QualityGateInput& input, Json delta) {
  feed::emit_host_turn_event(input.emit, feed::kProjectHostFeedAction,
                             feed::build_host_turn_feed_record(gate_identity(input), std::move(delta)), input.llm);
}

// What the gate asked and when, for its trace.
struct GateAsk {
  std::string model;
  std::vector<llm::ProviderChatMessage> messages;
  std::string started_at;
};

llm::SideCallTrace gate_trace(const GateAsk& ask, const llm::LlmUsage& usage, std::string response,
                std::optional<std::string> error) {
  llm::SideCallTraceInput trace;
  trace.title = std::string(kQualityGateTraceTitle);
  trace.schema_name = std::string(llm::kQualityGateToolName);
  trace.model = ask.model;
  trace.messages = ask.messages;
  trace.started_at = ask.started_at;
  trace.usage = usage;
  trace.response = std::move(response);
  trace.error = std::move(error);
  return llm::side_call_trace(trace);
}

// The judgement of a call that brought no usable reply: whatever was streamed as the transition,
// "acceptable", no usage.
QualityGateResult neutral_judgement(const std::string& streamed, llm::SideCallTrace trace) {
  QualityGateJudgement judged;
  if (!is_blank(streamed)) judged.outcome.transition = streamed;
  judged.trace = std::move(trace);
  return std::optional<QualityGateJudgement>(std::move(judged));
}

// Commits the streamed transition (when there is one) and waits for the feed to be out.
runtime::Task<void> commit_streamed(turn::StreamFeedHandle feed, const feed::HostTurnFeedIdentity& identity,
                                    const std::string& streamed) {
  if (!is_blank(streamed)) turn::push_stream_feed_delta(feed, feed::build_feed_delta(identity, streamed));
  co_await turn::flush_stream_feed(std::move(feed));
}

Json judged_reply_event(const QualityGateInput& input, const GateCompletion& done,
                        const turn::QualityGateOutcome& outcome) {
  return Json{{"kind", "triage_model_response"},
              {"triageMode", std::string(kQualityGateTriageMode)},
              {"content", done.raw_text},
              {"model", input.model},
              {"usage", llm::usage_to_json(done.usage)},
              {"qualityGate",
               {{"transition", outcome.transition},
                {"verdict", std::string(gate_verdict_word(turn::resolve_effective_gate_verdict(outcome)))},
                {"next_pass", outcome.next_pass},
                {"agent_instruction", outcome.agent_instruction}}}};
}

}  // namespace

std::string_view gate_verdict_word(turn::GateVerdict verdict) {
  switch (verdict) {
    case turn::GateVerdict::kPolishOnly:
      return "polish_only";
    case turn::GateVerdict::kRedo:
      return "redo";
    case turn::GateVerdict::kAcceptable:
      break;
  }
  return "acceptable";
}

runtime::Task<QualityGateResult> run_quality_gate(QualityGateInput input) {
  if (input.cancel.is_cancelled()) co_return Err(std::string(kGateCancelled));
  // Without a provider, or without a task group for its feed, the gate does not judge.
  if (is_blank(input.api_key) || is_blank(input.model) || input.feed_owner == nullptr) {
    co_return std::optional<QualityGateJudgement>();
  }

  GateAsk ask;
  ask.model = input.model;
  ask.messages = turn::build_quality_gate_messages(input.conversation, input.closer, input.user_request,
                                                   input.edited_paths,
                                                   input.policy.driver == records::TurnDriver::kOrchestrator);
  feed::MintedRequestEvent minted;
  minted.model = input.model;
  minted.triage = true;
  minted.triage_mode = std::string(kQualityGateTriageMode);
  emit_gate_event(input, feed::build_minted_request_event(minted));

  const runtime::CancellationToken child = input.cancel.child();
  const feed::HostTurnFeedIdentity identity = gate_identity(input);
  turn::StreamFeedHandle feed = turn::start_stream_feed(*input.feed_owner, input.emit, child, std::nullopt);
  auto relay = std::make_shared<QualityGateRelay>();
  relay->feed = feed;
  relay->identity = identity;
  ask.started_at = now_rfc3339();

  llm::StructuredToolInputs request;
  request.call.api_key = input.api_key;
  request.call.model = input.model;
  request.call.messages = ask.messages;
  request.call.tool_name = std::string(llm::kQualityGateToolName);
  request.call.schema = records::json_schema(describe(records::Tag<turn::OfferedGateReply>{}));
  request.call.endpoint = input.endpoint;
  request.call.thread_id = input.thread_id;
  request.call.referer = input.provider.referer;
  request.call.cancel = child;
  request.call.openrouter_url = input.provider.openrouter_url;
  request.call.transfers = input.provider.transfers;
  request.sink = quality_gate_relay_sink(relay);
  auto completion = llm::structured_tool_completion(std::move(request));
  std::optional<Result<GateCompletion>> timed =
      co_await runtime::with_timeout(std::move(completion), input.time_limit);
  const std::string streamed = relayed_transition(*relay);
  relay.reset();  // the feed's only sender is the gate's own handle now

  if (!timed) {
    child.cancel();
    emit_gate_event(input, Json{{"kind", "triage_timeout"},
                                {"triageMode", std::string(kQualityGateTriageMode)},
                                {"timeoutMs", input.time_limit.count()},
                                {"model", input.model}});
    co_await commit_streamed(std::move(feed), identity, streamed);
    co_return neutral_judgement(streamed, gate_trace(ask, {}, "", std::string(kQualityGateTimeoutError)));
  }

  if (!timed->ok()) {
    const std::string& error = timed->error();
    if (error == llm::kStoppedError || error == kGateCancelled || input.cancel.is_cancelled() ||
        child.is_cancelled()) {
      co_await turn::flush_stream_feed(std::move(feed));
      if (input.cancel.is_cancelled()) co_return Err(std::string(kGateCancelled));
      co_return std::optional<QualityGateJudgement>();
    }
    co_await commit_streamed(std::move(feed), identity, streamed);
    co_return neutral_judgement(streamed, gate_trace(ask, {}, "", error));
  }

  const GateCompletion& done = timed->value();
  turn::QualityGateOutcome outcome;
  outcome.transition = trimmed(done.reply.reply.transition);
  if (outcome.transition.empty()) outcome.transition = streamed;
  outcome.verdict = done.reply.verdict;
  outcome.next_pass = trimmed(done.reply.reply.next_pass);
  outcome.agent_instruction = trimmed(done.reply.reply.agent_instruction);

  if (outcome.verdict == turn::GateVerdict::kRedo && !outcome.agent_instruction.empty()) {
    co_await turn::flush_stream_feed(std::move(feed));  // the closer stays withheld
  } else if (std::string handback = turn::compose_gate_handback_text(outcome, input.closer); !handback.empty()) {
    feed::FeedRecord record = feed::build_feed_delta(identity, handback);
    co_await turn::record_stream_feed(std::move(feed), std::move(record));
  } else {
    co_await turn::flush_stream_feed(std::move(feed));
  }
  if (input.cancel.is_cancelled()) co_return Err(std::string(kGateCancelled));

  emit_gate_event(input, judged_reply_event(input, done, outcome));
  QualityGateJudgement judged;
  judged.trace = gate_trace(ask, done.usage, done.raw_text, std::nullopt);
  judged.usage = done.usage;
  judged.outcome = std::move(outcome);
  co_return std::optional<QualityGateJudgement>(std::move(judged));
}

void emit_quality_gate_release(const QualityGateRelease& to, std::string_view content) {
  const std::string text = trimmed(content);
  if (text.empty()) return;
  const feed::HostTurnFeedIdentity identity{to.job_id,     to.thread_id, to.policy,     to.window_label,
                                            to.session_id, to.turn_id,   to.wake_index};
  feed::emit_host_turn_event(
      to.emit, feed::kProjectHostFeedAction,
      feed::build_host_turn_feed_record(identity, Json{{"kind", "quality_gate_release"}, {"content", text}}), to.llm);
}

QualityGateSettlement settle_quality_gate(const QualityGateResult& result, std::string_view closer) {
  QualityGateSettlement settled;
  if (!result.ok() && result.error() == kGateCancelled) {
    settled.kind = GateSettlementKind::kCancelled;
    return settled;
  }
  if (!result.ok() || !*result) {
    settled.release_text = std::string(closer);
    return settled;
  }
  const QualityGateJudgement& judged = **result;
  settled.trace = judged.trace;
  settled.usage = judged.usage;
  if (turn::resolve_effective_gate_verdict(judged.outcome) == turn::GateVerdict::kRedo) {
    settled.kind = GateSettlementKind::kRedo;
    settled.release_text = judged.outcome.transition;
    settled.pending_redo = judged.outcome;
    settled.pending_redo->withheld_closer = std::string(closer);
    return settled;
  }
  settled.release_text = turn::compose_gate_handback_text(judged.outcome, closer);
  return settled;
}

std::uint32_t wake_index_after_redo(std::uint32_t wake_index) {
  return wake_index == std::numeric_limits<std::uint32_t>::max() ? wake_index : wake_index + 1;
}

}  // namespace quorvex::gates
