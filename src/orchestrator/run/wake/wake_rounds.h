#pragma once
// The rounds of one wake turn, once its start has minted the folder tree and built the driver's
// messages and tools: each round streams one request with tool_choice "required" (three attempts
// at most), then acts on what came back: a batch of tool calls is handled (read tools and the
// hand-off run on the host, a close call decides), a reply without a tool call gets the
// tool-required diagnostic, a runaway reasoning is cut off and condensed into a notice, and a
// provider failure or a stop ends the wake, and so do kMaxMissesInARow replies in a row without a tool
// call (the model cannot decide: asking on would spend model calls without end). Every round outcome
// files a wake record.
//
//   WakeRun run{...};                                  // see orchestrator_wake_turn
//   Result<WakeDecision> decision = co_await run_wake_rounds(run);

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/provider_settings.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/records/pending_flight.h"
#include "orchestrator/records/session_record.h"
#include "orchestrator/run/feed/orchestrator_feed.h"
#include "orchestrator/run/feed/wake_stream_relay.h"
#include "orchestrator/run/wake/driver_wire_keep.h"
#include "orchestrator/run/wake/wake_provider.h"
#include "orchestrator/run/wake/wake_turn.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::run {

inline constexpr std::string_view kWakeStoppedError = "Roduzazed decision failed: stopped";
inline constexpr std::string_view kDecisionFailedPrefix = "Roduzazed decision failed: ";
inline constexpr double kWakeTemperature = 0.2;
inline constexpr std::string_view kHandoffTool = "files_to_pass_coding_agent_this_turn";
// Replies in a row without a tool call (or empty ones) after which the wake ends instead of asking again.
inline constexpr std::uint32_t kMaxMissesInARow = 6;
// How such a wake ends, after kDecisionFailedPrefix.
std::string misses_in_a_row_error();

// A wake-turn workspace tool on the host: job id, thread id, tool name, arguments, call id,
// provider settings, token.
using WakeToolRunner = std::function<runtime::Task<Result<host::WorkspaceToolOutcome>>(
    std::string, std::string, std::string, Json, std::string, host::ProviderSettingsArg, runtime::CancellationToken)>;

// Everything the rounds of one wake share. Lives in the wake's frame, never moved.
struct WakeRun {
  std::string job_id;
  std::string thread_id;  // the session's coding thread A as stored
  llm::RoduzazedLlmSettings settings;
  OrchestratorSession& session;
  runtime::CancellationToken halt;
  WakeRecorder record_wake;
  WakeFeed feed;
  WakeProviderAccess access;
  WakeToolRunner run_tool;  // empty: every host tool run fails
  std::shared_ptr<DriverWireKeep> wire_keep;  // none: nothing is kept for the next wake

  std::vector<llm::ProviderChatMessage> messages;
  std::vector<Json> tools;
  bool read_tools = false;
  std::string assistant_id;
  llm::LlmUsage usage;
  std::string reasoning;
  std::optional<std::string> reported_model;
  WakeStreamShared shared;
  std::map<std::string, PendingHandoff> handoffs;
  SteadyInstant round_start{};
};

// "roduzazed:<job id>:<round>".
std::string wake_assistant_id(std::string_view job_id, std::uint32_t round);

runtime::Task<Result<WakeDecision>> run_wake_rounds(WakeRun& run);

// --- The pieces of a round, shared by its files. ---

// The round's items for its wake records.
struct RoundSnapshot {
  std::vector<llm::ProviderChatMessage> messages;  // as sent
  std::vector<llm::ProviderToolCall> tool_calls;
  llm::LlmUsage usage;
  std::string model;
  std::string call_note;
};

struct WakeRecordFields {
  std::string model;
  const std::vector<llm::ProviderChatMessage>* messages = nullptr;
  const std::vector<llm::ProviderToolCall>* tool_calls = nullptr;  // none: no tool calls
  llm::LlmUsage usage;
  std::string reasoning;
  std::string result = "ok";
  std::optional<std::string> error;
  std::optional<std::string> decision_action;
  std::string result_summary;
};

// Builds the record (actor "roduzazed") and hands it to the wake's recorder.
void append_wake_record(WakeRun& run, WakeRecordFields fields);

// What handling a batch of tool calls came to.
struct BatchOutcome {
  enum class Kind { Decided, Stopped, NextRound } kind = Kind::NextRound;
  std::optional<WakeDecision> decision;
};

runtime::Task<BatchOutcome> handle_tool_batch(WakeRun& run, const RoundSnapshot& round);

}  // namespace quorvex::orchestrator::run
