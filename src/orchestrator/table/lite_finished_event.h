#pragma once
// `vantor://roduzazed-lite-finished`: every way a Lite job leaves the running state (handed back,
// blocked, failed, cancelled, paused) and its resume, announced to all windows with the job's usage
// summed over its wakes. Keys: kind "codingRoduzazedLiteFinished", jobKind "lite", jobId, status,
// summary, threadId (null when none), outcomeIntent, projectFolder, rounds, usage {promptTokens,
// completionTokens, totalTokens, cachedTokens, wakeCount, cost}, blocker and pauseReason (null when
// none).

#include <cstdint>
#include <optional>
#include <string>

#include "orchestrator/table/job_snapshot_entry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "ports/event_sink.h"
#include "records/description.h"
#include "records/word.h"
#include "support/json.h"

namespace quorvex::orchestrator::table {

inline constexpr const char* kOrchestratorLiteFinishedEvent = "vantor://roduzazed-lite-finished";
inline constexpr const char* kOrchestratorLiteFinishedKind = "codingRoduzazedLiteFinished";

struct LiteFinishedReport {
  std::string job_id;
  std::string status;  // "done", "blocked", "failed", "cancelled", "paused" or "resumed"
  std::string summary;
  std::optional<std::string> thread_id;
  std::string outcome_intent;
  std::string project_folder;
  std::uint32_t rounds = 0;
  OrchestratorJobUsage usage;
  std::optional<std::string> blocker;
  std::optional<std::string> pause_reason;
  records::Word<"codingRoduzazedLiteFinished"> kind;
  records::Word<"lite"> job_kind;
};
// The keys lite_finished_payload writes, described for the page's generated types.
const records::RecordDescription<LiteFinishedReport>& describe(records::Tag<LiteFinishedReport>);

Json lite_finished_payload(const LiteFinishedReport& report);
// To all windows; a failed emit is ignored.
void emit_lite_finished_event(ports::EventSink& events, const LiteFinishedReport& report);
// The same after the chat's session card of the new state is kept in the brain store of the job's
// folder (session_cards.h), so that the chat shows it again after a reload or a restart.
void announce_lite_finished(const ControllerContext& context, const LiteFinishedReport& report);

// The report's intent, folder and usage as the table holds them now (empty texts and zeros for a job
// it does not know), with the rest as given.
LiteFinishedReport lite_finished_report_of(OrchestratorHostController& controller, std::string job_id);

}  // namespace quorvex::orchestrator::table
