#pragma once
// The quality gate: a structured side call that judges a turn's closing reply (the closer) before
// the turn hands back. The turn's own provider and model read the conversation, the closer the
// user has not seen yet, the user's request and the files edited this turn, and answer with a
// transition sentence and a verdict: acceptable (hand back), polish_only (hand back and offer a
// further pass) or redo (withhold the closer; the turn goes on with the agent instruction).
//
// The reply streams through a stream feed of the gate's own, so the transition sentence shows
// while it arrives (quality_gate_relay.h); the feed events of the gate (the request announcement,
// a time-out, the judged reply) go to the turn's window as "project_host_feed" records.
//
//   QualityGateInput input = ...;                      // the turn's state at its closer
//   auto judged = co_await run_quality_gate(std::move(input));
//   QualityGateSettlement settled = settle_quality_gate(judged, closer);
//
// The gate never fails the turn: a failed or timed-out call judges "acceptable"; only the turn's
// own cancellation comes back as the error "cancelled". Nothing starts the gate on its own: the
// turn loop calls it when the turn's quality gate is switched on.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/feed/host_turn_context.h"
#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/side_call_trace.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/task_group.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/side_call_context/side_call_context.h"
#include "agent/turn/side/quality_gate_texts.h"

namespace quorvex::gates {

inline constexpr std::chrono::milliseconds kQualityGateTimeout{120000};
inline constexpr std::string_view kQualityGateTraceTitle = "QUALITY GATE";
inline constexpr std::string_view kQualityGateTimeoutError = "quality_gate_timeout";
inline constexpr std::string_view kQualityGateTriageMode = "quality_gate";
inline constexpr std::string_view kGateCancelled = "cancelled";

// What the gate is handed when the turn reaches its closer.
struct QualityGateInput {
  // Where the gate's feed events go (the turn's host-turn emitter) and the task group that runs its
  // stream feed's relay; the group must outlive the call.
  feed::HostTurnEventEmitter emit;
  runtime::TaskGroup* feed_owner = nullptr;

  std::string closer;                      // the model's closing reply of this round
  std::string user_request;                // "User expects: " line
  std::vector<std::string> edited_paths;   // files edited this turn (the first 24 are listed)
  std::optional<std::string> window_label;
  records::TurnPolicy policy;                      // the turn's
  std::optional<records::HostTurnLlmOverlay> llm;  // attached as "llm" to every feed event

  // The turn.
  std::string session_id;
  std::string thread_id;
  std::string turn_id;
  std::vector<llm::ProviderChatMessage> conversation;
  std::string model;
  std::string api_key;
  std::optional<std::string> endpoint;  // none: OpenRouter
  tools::ProviderAccess provider;       // transfers, OpenRouter's address, referer
  runtime::CancellationToken cancel;    // the turn's token
  std::uint32_t wake_index = 0;

  std::chrono::milliseconds time_limit = kQualityGateTimeout;
};

// The gate's judgement: its outcome (`withheld_closer` left empty), the side call's trace and its
// usage (zero when the call brought no usable reply).
struct QualityGateJudgement {
  turn::QualityGateOutcome outcome;
  llm::SideCallTrace trace;
  llm::LlmUsage usage;
};

// A judgement; none when the gate did not judge (no runnable provider, or the call was stopped);
// the error kGateCancelled when the turn was cancelled.
using QualityGateResult = Result<std::optional<QualityGateJudgement>>;

runtime::Task<QualityGateResult> run_quality_gate(QualityGateInput input);

// The "acceptable", "polish_only" or "redo" of a verdict.
std::string_view gate_verdict_word(turn::GateVerdict verdict);

// Who a release notice belongs to.
struct QualityGateRelease {
  feed::HostTurnEventEmitter emit;
  std::string job_id;
  std::string session_id;
  std::string thread_id;
  std::string turn_id;
  std::uint32_t wake_index = 0;
  records::TurnPolicy policy;  // the turn's
  std::optional<std::string> window_label;
  std::optional<records::HostTurnLlmOverlay> llm;
};

// The text that goes to the user after the gate, trimmed, as the feed record {kind
// "quality_gate_release", content}; a blank text sends nothing.
void emit_quality_gate_release(const QualityGateRelease& to, std::string_view content);

// What the turn does with the gate's result.
enum class GateSettlementKind {
  kHandBack,   // release `release_text` and seal the turn
  kRedo,       // keep `pending_redo`, release `release_text` when not blank, run a further round
  kCancelled,  // the turn ends as cancelled
};

struct QualityGateSettlement {
  GateSettlementKind kind = GateSettlementKind::kHandBack;
  std::string release_text;  // hand back: the text the user gets; redo: the transition
  std::optional<turn::QualityGateOutcome> pending_redo;  // redo: the outcome with the withheld closer
  std::optional<llm::SideCallTrace> trace;  // to append to the turn's side traces
  std::optional<llm::LlmUsage> usage;  // to add to the turn's usage
};

// No judgement (or an error other than kGateCancelled): the closer is handed back unchanged. A
// judgement: by its effective verdict, acceptable and polish_only hand back the composed hand-back
// text, redo withholds the closer. kGateCancelled: cancelled.
QualityGateSettlement settle_quality_gate(const QualityGateResult& result, std::string_view closer);

// The wake index of the round after a redo: one more, held at the largest 32-bit value.
std::uint32_t wake_index_after_redo(std::uint32_t wake_index);

}  // namespace quorvex::gates
