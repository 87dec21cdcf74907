#pragma once
// What the Roduzazed commands answer and the events that report a job's pause or end.
//
//   OrchestratorStartedAnswer   answer of the start and resume commands:
//                            {kind "codingRoduzazedStarted", jobId, status "running",
//                             source "vantor_roduzazed", threadId, threadIdB}
//   OrchestratorJobReport       `vantor://roduzazed-paused` ("codingRoduzazedPaused") and
//                            `vantor://roduzazed-finished` ("codingRoduzazedFinished"): kind, jobId,
//                            status, summary, source, outcomeIntent, projectFolder, blocker?,
//                            threadId?, windowLabel?, rounds, wakes, usage, pauseReason?, hasSeal,
//                            diskPulse (null when the job was not in the table)
//   OrchestratorJobWakesReport  answer of `vantor_roduzazed_job_wakes`: {jobId, wakes, usage}
//
// Written with the members in those orders; the keys marked ? are left out when absent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orchestrator/table/job_snapshot_entry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/wake_record.h"
#include "records/stored/disk_pulse.h"
#include "records/word.h"
#include "support/json.h"

namespace quorvex::orchestrator::table {

inline constexpr const char* kOrchestratorPausedEvent = "vantor://roduzazed-paused";
inline constexpr const char* kOrchestratorPausedKind = "codingRoduzazedPaused";
inline constexpr const char* kOrchestratorFinishedKind = "codingRoduzazedFinished";

struct OrchestratorStartedAnswer {
  records::Word<"codingRoduzazedStarted"> kind;
  std::string job_id;
  records::Word<"running"> status;
  records::Word<"vantor_roduzazed"> source;
  std::string thread_id;
  std::string thread_id_b;
};
// The answer as written above.
const records::RecordDescription<OrchestratorStartedAnswer>& describe(records::Tag<OrchestratorStartedAnswer>);

struct OrchestratorJobReport {
  std::string kind;
  std::string job_id;
  std::string status;
  std::string summary;
  records::Word<"vantor_roduzazed"> source;
  std::string outcome_intent;
  std::string project_folder;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;
  std::optional<std::string> window_label;
  std::uint32_t rounds = 0;
  std::vector<WakeRecord> wakes;
  OrchestratorJobUsage usage;
  std::optional<std::string> pause_reason;
  bool has_seal = false;
  std::optional<records::stored::DiskPulse> disk_pulse;
};
// The report as written above.
const records::RecordDescription<OrchestratorJobReport>& describe(records::Tag<OrchestratorJobReport>);
Json orchestrator_job_report_json(const OrchestratorJobReport& report);

struct OrchestratorJobWakesReport {
  std::string job_id;
  std::vector<WakeRecord> wakes;
  OrchestratorJobUsage usage;
};
// {"jobId", "wakes", "usage"} as written above.
const records::RecordDescription<OrchestratorJobWakesReport>& describe(records::Tag<OrchestratorJobWakesReport>);

// The wakes report of a job: the trimmed id, its wakes and their usage; "jobId is required." for a
// blank id.
Result<OrchestratorJobWakesReport> orchestrator_job_wakes_report(OrchestratorHostController& controller,
                                                           std::string_view job_id);

// `vantor://roduzazed-finished` to every window with the report; a failed emit is ignored. Then the
// report's window, when it names one that exists, is asked to come to the user (restored when
// minimised, focused).
void emit_orchestrator_finished(ports::EventSink& events, const ports::WindowDirectory* windows,
                             const OrchestratorJobReport& report);

}  // namespace quorvex::orchestrator::table
