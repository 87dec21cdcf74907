#pragma once
// The mise-en-place side call a window turn makes before its first request: a short forced-tool
// call that reads the user's message and the conversation and answers what the user expects,
// whether the work touches a user interface and which files the agent should have in front of
// it; and the inspect bookend, one synthetic inspect round over such files appended to the
// conversation before the first request. Both report their own progress to the window as
// host-turn feed events.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dispatch/agent_tool_host.h"
#include "llm/llm_usage.h"
#include "records/host_turn_records.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "turn/host_turn_dispatch.h"
#include "turn/world/turn_world.h"

namespace quorvex::host_turn {

inline constexpr const char* kMiseNoRunnableProvider = "No runnable LLM provider for mise side call.";
inline constexpr const char* kMiseCancelled = "cancelled";

// How the work relates to the visual layer.
enum class MiseUiWork { Existing, New, Both, NotApplicable };

// The usable part of a side-call answer.
struct MiseAnswer {
  std::string user_expects;
  std::vector<std::string> files_to_load;  // workspace-relative, normalised, no blanks or repeats
  MiseUiWork ui_work = MiseUiWork::NotApplicable;
};

// A usable answer with the call's trace record and usage.
struct MiseOutcome {
  MiseAnswer answer;
  Json trace;
  llm::LlmUsage usage;
};

// No call was made (among others: the user's message content is under 100 characters once trimmed).
struct MiseSkipped {};

// The call ended without a usable answer (failure or time-out); only its trace record.
struct MiseFailed {
  Json trace;
};

// An error text ("cancelled": the stop token was found cancelled), skipped, failed, or the outcome.
using MiseSideCallResult = std::variant<std::string, MiseSkipped, MiseFailed, MiseOutcome>;

// What the side call is given.
struct MiseSideCallInput {
  dispatch::AgentToolHost& host;       // the window handle and the host-turn dispatch
  std::string user_content;            // the user's message as it goes to the model
  std::string window_label;            // may be empty
  std::optional<std::string> roduzazed_slot;
  std::optional<records::HostTurnLlmOverlay> llm;  // the turn's provider settings overlay
  turn::TurnWorld& world;              // conversation, model, key, endpoint, identifiers
  runtime::CancellationToken cancel;   // a clone of the turn's stop token
  bool roduzazed_driven = false;
};

runtime::Task<MiseSideCallResult> run_mise_side_call(MiseSideCallInput input);

// What the inspect bookend is given.
struct InspectBookendInput {
  dispatch::AgentToolHost& host;
  std::string job_id;
  std::string thread_id;
  bool roduzazed_driven = false;
  std::string window_label;  // may be empty
  std::optional<std::string> roduzazed_slot;
  std::optional<records::HostTurnLlmOverlay> llm;
  runtime::CancellationToken cancel;
  turn::TurnWorld& world;
  std::vector<std::string> paths;
};

// True when an inspect round was appended to the world's conversation, false when nothing was, or
// an error text ("cancelled" when the stop token was found cancelled).
using InspectBookendResult = std::variant<std::string, bool>;

runtime::Task<InspectBookendResult> build_inspect_bookend(InspectBookendInput input);

}  // namespace quorvex::host_turn
