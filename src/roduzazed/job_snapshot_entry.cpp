#include "roduzazed/job_snapshot_entry.h"

#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::roduzazed {

const records::RecordDescription<RoduzazedJobUsage>& describe(records::Tag<RoduzazedJobUsage>) {
  using R = RoduzazedJobUsage;
  static const auto description = records::RecordDescription<R>("RoduzazedUsage")
                                      .required("promptTokens", &R::prompt_tokens)
                                      .required("completionTokens", &R::completion_tokens)
                                      .required("totalTokens", &R::total_tokens)
                                      .required("cachedTokens", &R::cached_tokens)
                                      .required("wakeCount", &R::wake_count)
                                      .required("cost", &R::cost);
  return description;
}

const records::RecordDescription<RoduzazedJobSnapshotEntry>& describe(
    records::Tag<RoduzazedJobSnapshotEntry>) {
  using R = RoduzazedJobSnapshotEntry;
  static const auto description = records::RecordDescription<R>("RoduzazedJobEntry")
                                      .required("id", &R::id)
                                      .required("status", &R::status)
                                      .required("outcomeIntent", &R::outcome_intent)
                                      .required("summary", &R::summary)
                                      .required("projectFolder", &R::project_folder)
                                      .required("runOwner", &R::run_owner)
                                      .required("kind", &R::kind)
                                      .defaulted("briefing", &R::briefing)
                                      .omit_when_empty()
                                      .defaulted("handbackTrigger", &R::handback_trigger)
                                      .omit_when_empty()
                                      .defaulted("receiptMustContain", &R::receipt_must_contain)
                                      .omit_when_empty()
                                      .defaulted("receiptPath", &R::receipt_path)
                                      .omit_when_empty()
                                      .optional("liveActor", &R::live_actor)
                                      .omit_when_absent()
                                      .optional("threadId", &R::thread_id)
                                      .omit_when_absent()
                                      .optional("threadIdB", &R::thread_id_b)
                                      .omit_when_absent()
                                      .optional("blocker", &R::blocker)
                                      .omit_when_absent()
                                      .optional("pauseReason", &R::pause_reason)
                                      .omit_when_absent()
                                      .required("rounds", &R::rounds)
                                      .required("startedAtMs", &R::started_at_ms)
                                      .optional("finishedAtMs", &R::finished_at_ms)
                                      .omit_when_absent()
                                      .required("hasSeal", &R::has_seal)
                                      .required("diskPulse", &R::disk_pulse)
                                      .required("usage", &R::usage);
  return description;
}

RoduzazedJobSnapshotEntry job_snapshot_entry(const RoduzazedJobEntry& job) {
  RoduzazedJobSnapshotEntry entry;
  entry.id = job.job_id;
  entry.status = job.status;
  entry.outcome_intent = job.outcome_intent;
  entry.summary = job.summary;
  entry.project_folder = job.project_folder;
  entry.run_owner = job.run_owner;
  entry.kind = trim_white_space(job.kind).empty() ? std::string("full") : job.kind;
  entry.briefing = job.briefing;
  entry.handback_trigger = job.handback_trigger;
  entry.receipt_must_contain = job.receipt_must_contain;
  entry.receipt_path = job.receipt_path;
  entry.live_actor = job.live_actor;
  entry.thread_id = job.thread_id;
  entry.thread_id_b = job.thread_id_b;
  entry.blocker = job.blocker;
  entry.pause_reason = job.pause_reason;
  entry.rounds = job.rounds;
  entry.started_at_ms = job.started_at_ms;
  entry.finished_at_ms = job.finished_at_ms;
  entry.has_seal = job.has_seal;
  entry.disk_pulse = job.disk_pulse.value_or(records::stored::DiskPulse{});
  return entry;
}

std::string job_snapshot_entry_text(const RoduzazedJobSnapshotEntry& entry) {
  return records::write_json_text(entry).value_or(std::string());
}

Json job_snapshot_entry_json(const RoduzazedJobSnapshotEntry& entry) { return records::to_json_value(entry); }

}  // namespace quorvex::roduzazed
