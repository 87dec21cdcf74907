#pragma once
// The reasoning bail-out: a request whose reasoning ran past the watchdog's mark is cut off; a short
// structured side call condenses what the model had concluded into a nudge, and the next wake
// carries that nudge (and shows the reasoning so far) until a reply comes back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agent/loop/state/host_turn_state.h"
#include "llm/side_call_trace.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

inline constexpr std::chrono::seconds kBailoutTimeout{12};
// Every request whose reasoning runs past the watchdog's mark is cut off. Bail-outs in a row with no
// reply between them are each a paid request and a side call; past this many the turn ends.
inline constexpr std::uint32_t kMaxBailoutsInARow = 3;
inline constexpr const char* kBailoutCapError =
    "The model reasoned past 33,000 characters without replying, 4 times in a row, so the turn was ended. "
    "Try again or pick another model.";
inline constexpr std::string_view kBailoutSchemaName = "vantor_reasoning_bailout";
inline constexpr std::string_view kBailoutFailedNote = "bailout condense failed";

// The condenser's instruction.
std::string_view bailout_condenser_prompt();
// The nudge alone when no summary could be made.
std::string_view bailout_spin_text();
// Both non-empty: first, "\n", second; else the non-empty one.
std::string combine_reasoning_text(std::string_view first, std::string_view second);

// The trace of the condenser's side call, as the turn's model-call traces keep it, ended now: what it
// sent (the condenser's instruction and the reasoning, the one tool it forces, its parameters traced as
// {"type": "object"}) and what came back.
llm::SideCallTrace bailout_exchange_record(std::string_view model, std::string_view reasoning,
                                           std::string_view started_at, std::string_view raw_reply,
                                           const llm::LlmUsage& usage, const std::optional<std::string>& error);

// False when the turn has bailed out kMaxBailoutsInARow times since its last reply: the turn is to
// end with kBailoutCapError. Otherwise counts this bail-out.
bool may_bail_out(HostTurnState& state);

// The bail-out of the current wake, with the reasoning the cut request streamed; leaves the turn at
// the next wake (its request point checks for a stop).
runtime::Task<void> bail_out_of_reasoning(HostTurnServices& services, HostTurnState& state, std::string reasoning);

}  // namespace quorvex::host_turn
