#pragma once
// The first stage of a Lite job: one structured call reads the chat's conversation and the user's
// briefing and mints the job's stop (the outcome intent, when to hand back, what the receipt must
// contain). The minted terms go into the job's standing and its table entry.

#include <string>
#include <string_view>

#include "orchestrator/lite/lite_side_calls.h"
#include "orchestrator/lite/lite_standing.h"
#include "records/replies/roduzazed_replies.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

inline constexpr std::string_view kIntentToolName = "roduzazed_lite_intent";
inline constexpr double kIntentTemperature = 0.2;
inline constexpr std::string_view kIntentNeedsInputError =
    "Takeover needs a conversation or a briefing for Roduzazed.";
inline constexpr std::string_view kIntentNotMintedError = "Could not mint a handback stop from this chat.";

// The intent call's system message.
std::string_view lite_intent_system_text();

// Mints the terms from the trimmed briefing of the standing and the conversation text (loaded once
// by the caller): files a "lite_intent" wake, and on success stores the terms in the job's entry
// and in `standing` and adds the call's usage to the standing's. Errors: kIntentNeedsInputError
// (no call made), the call's error text, or kIntentNotMintedError when a term came back empty.
runtime::Task<Result<records::IntentMint>> run_lite_intent_stage(LiteCallScope scope, LiteStanding& standing,
                                                                 std::string conversation);

}  // namespace quorvex::orchestrator::lite
