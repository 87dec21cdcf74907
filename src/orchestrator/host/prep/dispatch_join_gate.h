#pragma once
// The dispatch-join gate: when the coding agent returns while the job's look-ahead already proposed
// its next coding step(s), one structured side call judges whether that proposal still holds against
// what landed, and names what must be resolved before it fires. The gate only judges; the run loop
// fires or drops the proposal.

#include <string>
#include <vector>

#include "agent/side_call_context/side_call_context.h"
#include "llm/llm_usage.h"
#include "orchestrator/host/host_backend.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::host::prep {

inline constexpr std::string_view kDispatchJoinTool = "roduzazed_dispatch_join";
inline constexpr std::string_view kDispatchJoinNeedsSettings = "dispatch join requires a backend model config";
inline constexpr std::string_view kDispatchJoinNeedsKeyOrEndpoint =
    "dispatch join requires an api key or an openai-compatible endpoint";
inline constexpr std::string_view kDispatchJoinNeedsModel = "dispatch join requires a model";

struct DispatchJoinTexts {
  std::string outcome_intent;
  std::string must_be_true;
  std::string craft;
  std::string current_versions;
  std::string in_flight_contract;
  std::string proposed_next;
  std::string layout_audit;  // the audit of the chat's live page; empty: no audit section
};

// The gate's instruction, seven lines.
std::string dispatch_join_system_prompt();
// The titled sections of the texts joined by blank lines.
std::string build_dispatch_join_prompt(const DispatchJoinTexts& texts);
// {lookaheadStillValid: boolean, mustResolveFirst: [non-empty strings]}, both required, nothing else.
Json dispatch_join_schema();
// {lookaheadStillValid, mustResolveFirst}.
Json dispatch_join_result_json(const JoinArtifact& verdict);

// A verdict with what the side call that gave it sent and got.
struct DispatchJoinReply {
  JoinArtifact verdict;
  std::string model;  // the reply's, else the requested one
  llm::LlmUsage usage;
  std::vector<Json> messages;  // the two messages as sent
  std::string raw_text;        // the structured text the verdict was read from
  std::string reasoning;
  std::uint64_t elapsed_ms = 0;
};

// The side call with the job's settings (at most three attempts, 0.75 s apart); the settings'
// refusals, "stopped" when the token is cancelled, a final provider error, or the last error.
runtime::Task<Result<DispatchJoinReply>> run_dispatch_join_gate(DispatchJoinTexts texts, std::string thread_id,
                                                                ProviderSettingsArg settings,
                                                                tools::ProviderAccess provider,
                                                                runtime::CancellationToken token);

}  // namespace quorvex::orchestrator::host::prep
