#pragma once
// What the Roduzazed commands answer and the events that report a job's pause or end.
//
//   RoduzazedStartedAnswer   answer of the start and resume commands:
//                            {kind "codingRoduzazedStarted", jobId, status "running",
//                             source "vantor_roduzazed", threadId, threadIdB}
//   RoduzazedJobReport       `vantor://roduzazed-paused` ("codingRoduzazedPaused") and
//                            `vantor://roduzazed-finished` ("codingRoduzazedFinished"): kind, jobId,
//                            status, summary, source, outcomeIntent, projectFolder, blocker?,
//                            threadId?, windowLabel?, rounds, wakes, usage, pauseReason?, hasSeal,
//                            diskPulse (null when the job was not in the table)
//   RoduzazedJobWakesReport  answer of `vantor_roduzazed_job_wakes`: {jobId, wakes, usage}
//
// Written with the members in those orders; the keys marked ? are left out when absent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/stored/disk_pulse.h"
#include "roduzazed/job_snapshot_entry.h"
#include "roduzazed/roduzazed_host_controller.h"
#include "roduzazed/wake_record.h"
#include "support/json.h"

namespace quorvex::roduzazed {

inline constexpr const char* kRoduzazedPausedEvent = "vantor://roduzazed-paused";
inline constexpr const char* kRoduzazedSource = "vantor_roduzazed";
inline constexpr const char* kRoduzazedPausedKind = "codingRoduzazedPaused";
inline constexpr const char* kRoduzazedFinishedKind = "codingRoduzazedFinished";
inline constexpr const char* kRoduzazedStartedKind = "codingRoduzazedStarted";

struct RoduzazedStartedAnswer {
  std::string job_id;
  std::string thread_id;
  std::string thread_id_b;
};
OrderedJson roduzazed_started_answer_json(const RoduzazedStartedAnswer& answer);

struct RoduzazedJobReport {
  std::string kind;
  std::string job_id;
  std::string status;
  std::string summary;
  std::string outcome_intent;
  std::string project_folder;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;
  std::optional<std::string> window_label;
  std::uint32_t rounds = 0;
  std::vector<WakeRecord> wakes;
  RoduzazedJobUsage usage;
  std::optional<std::string> pause_reason;
  bool has_seal = false;
  std::optional<records::stored::DiskPulse> disk_pulse;
};
Json roduzazed_job_report_json(const RoduzazedJobReport& report);
OrderedJson roduzazed_job_report_ordered_json(const RoduzazedJobReport& report);

struct RoduzazedJobWakesReport {
  std::string job_id;
  std::vector<WakeRecord> wakes;
  RoduzazedJobUsage usage;
};
OrderedJson roduzazed_job_wakes_report_json(const RoduzazedJobWakesReport& report);

// The wakes report of a job: the trimmed id, its wakes and their usage; "jobId is required." for a
// blank id.
Result<RoduzazedJobWakesReport> roduzazed_job_wakes_report(RoduzazedHostController& controller,
                                                           std::string_view job_id);

// `vantor://roduzazed-finished` to every window with the report; a failed emit is ignored. Then the
// report's window, when it names one that exists, is asked to come to the user (restored when
// minimised, focused).
void emit_roduzazed_finished(ports::EventSink& events, const ports::WindowDirectory* windows,
                             const RoduzazedJobReport& report);
// The same for a report that is not needed afterwards: its wake records are moved into the event.
void emit_roduzazed_finished(ports::EventSink& events, const ports::WindowDirectory* windows,
                             RoduzazedJobReport&& report);

}  // namespace quorvex::roduzazed
