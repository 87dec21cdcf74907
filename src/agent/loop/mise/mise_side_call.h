#pragma once
// The mise-en-place side call a window turn makes before its first request: a short streamed
// forced-tool call that reads the user's message, the last assistant reply and the chat's folders
// and answers what the user expects, whether the work touches a user interface and which files the
// agent should have in front of it; and the inspect bookend, one synthetic inspect round over such
// files appended to the conversation before the first request and kept among the turn's own
// messages for the requests after it. Both report their own progress to
// the window as host-turn feed events: the side call one "mise_proof" record when its model starts
// answering, the bookend "mise_inspect" records before and after its round.
//
// The side call makes one request, not retried: its answer is optional context, and the turn goes on
// without it. The model must start answering within the endpoint's start time-out (60 s local,
// 25 s house, 20 s otherwise) or the call ends with "mise proof-of-life timeout".

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agent/core/agent_tool_host.h"
#include "agent/loop/mise/mise_answer.h"
#include "agent/loop/mise/mise_trace.h"
#include "llm/llm_usage.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "registry/host_turn_dispatch.h"
#include "agent/turn/rounds/tool_round_refresh.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::host_turn {

inline constexpr const char* kMiseNoRunnableProvider = "No runnable LLM provider for mise side call.";
inline constexpr const char* kMiseCancelled = "cancelled";
// A user message shorter than this (in characters, once trimmed) makes no side call.
inline constexpr std::size_t kMiseMinimumMessageChars = 100;

// The thread has no earlier exchange to continue from: no previous answer, and no previous turn that
// ended failed or stopped. Only then does a window turn make the side call (else it continues the
// cached exchange).
bool is_first_exchange(const turn::TurnWorld& world);

// A usable answer with the call's trace record and usage.
struct MiseOutcome {
  MiseAnswer answer;
  llm::SideCallTrace trace;
  llm::LlmUsage usage;
};

// No call was made (among others: the user's message content is under 100 characters once trimmed).
struct MiseSkipped {};

// The call ended without a usable answer (failure or time-out); only its trace record.
struct MiseFailed {
  llm::SideCallTrace trace;
};

// An error text ("cancelled": the stop token was found cancelled), skipped, failed, or the outcome.
using MiseSideCallResult = std::variant<std::string, MiseSkipped, MiseFailed, MiseOutcome>;

// What the side call is given.
struct MiseSideCallInput {
  tools::AgentToolHost& host;       // the window handle and the host-turn dispatch
  std::string user_content;            // the user's message as it goes to the model
  std::string window_label;            // may be empty
  records::TurnPolicy policy;          // the turn's
  std::optional<records::HostTurnLlmOverlay> llm;  // the turn's provider settings overlay
  turn::TurnWorld& world;              // conversation, model, key, endpoint, identifiers
  runtime::CancellationToken cancel;   // a clone of the turn's stop token
  std::string session_id;              // the turn's, for its feed records
  // The longest the provider may stay silent before and during the stream; none: the endpoint's
  // start time-out and the client's idle time-out.
  std::optional<std::chrono::milliseconds> stall_limit;
};

runtime::Task<MiseSideCallResult> run_mise_side_call(MiseSideCallInput input);

// What the inspect bookend is given.
struct InspectBookendInput {
  tools::AgentToolHost& host;
  std::string job_id;
  std::string thread_id;
  records::TurnPolicy policy;  // the turn's
  std::string window_label;    // may be empty
  std::optional<records::HostTurnLlmOverlay> llm;
  runtime::CancellationToken cancel;
  turn::TurnWorld& world;
  // The turn's own messages and tool wires: the round joins them as every tool round of the turn
  // does, so the seating before each later request carries it again and follows later edits.
  turn::ToolExchangeRecords turn_exchanges;
  std::vector<std::string> paths;
  std::string session_id;  // the turn's, for its feed records
};

// True when an inspect round was appended to the world's conversation and to the turn's own
// messages, false when nothing was (no path, or no file of them could be read), or an error text
// ("cancelled" when the stop token was found cancelled). The round reads the files through the
// agent tools' dispatcher, as a `workspace_read_files` call the model never made, and seats their
// bodies in its tool message.
using InspectBookendResult = std::variant<std::string, bool>;

runtime::Task<InspectBookendResult> build_inspect_bookend(InspectBookendInput input);

}  // namespace quorvex::host_turn
