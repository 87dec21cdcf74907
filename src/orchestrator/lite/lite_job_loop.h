#pragma once
// The task of one Lite job: the intent call mints the job's stop once, then each round waits while
// an interjection of the user is unanswered (answered ones join the standing's notes), lets the
// proxy write the next instruction and hands it to the chat's coding agent, until the proxy declares
// the outcome delivered with the receipt on disk and the handback audit decides. Every failing step
// passes the pause checkpoint; every end of the job goes through the Lite finisher, except a job
// stopped from outside (cancelled, interrupted), which ends at its next check without a finish.
// A proxy that never declares the outcome delivered is not followed without end: once the coding
// agent has run kMaxLiteRounds turns, the next instruction is not sent and the job fails saying why.

#include <cstdint>
#include <string>
#include <vector>

#include "orchestrator/lite/lite_job.h"
#include "orchestrator/lite/lite_standing.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::lite {

inline constexpr const char* kLiteFailedPrefix = "Roduzazed Lite failed: ";
inline constexpr const char* kLiteCodingFailedPrefix = "Roduzazed Lite coding turn failed: ";
inline constexpr const char* kLiteEmptyInstruction = "Roduzazed Lite returned an empty next message.";
// Coding turns one takeover runs at most.
inline constexpr std::uint32_t kMaxLiteRounds = 40;
// How a job that reached kMaxLiteRounds ends.
std::string lite_rounds_exhausted_summary();
inline constexpr const char* kLiteEndedBeforeStart = "Roduzazed Lite was stopped before it got under way.";

// Owns its inputs; returns when the job has ended.
runtime::Task<void> run_orchestrator_lite_job(LiteJob job, LiteStanding standing);

// Appends the answered interjections' guidance to the notes: joined by a blank line, after a blank
// line when the notes hold text already.
void append_interjection_notes(std::string& notes, const std::vector<std::string>& guidance);

}  // namespace quorvex::orchestrator::lite
