#include "orchestrator/table/job_snapshot_entry.h"

#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {

const records::RecordDescription<OrchestratorJobUsage>& describe(records::Tag<OrchestratorJobUsage>) {
  using R = OrchestratorJobUsage;
  static const auto description = records::RecordDescription<R>("RoduzazedUsage")
                                      .required("promptTokens", &R::prompt_tokens)
                                      .required("completionTokens", &R::completion_tokens)
                                      .required("totalTokens", &R::total_tokens)
                                      .required("cachedTokens", &R::cached_tokens)
                                      .required("wakeCount", &R::wake_count)
                                      .required("cost", &R::cost);
  return description;
}

namespace {

// A field the entry has of its job's state, as a field of the entry.
template <class V>
constexpr V OrchestratorJobSnapshotEntry::*own(V JobState::*member) {
  return member;
}

}  // namespace

const records::RecordDescription<OrchestratorJobSnapshotEntry>& describe(
    records::Tag<OrchestratorJobSnapshotEntry>) {
  using R = OrchestratorJobSnapshotEntry;
  static const auto description = records::RecordDescription<R>("RoduzazedJobEntry")
                                      .required("id", &R::id)
                                      .required("status", own(&R::status))
                                      .required("outcomeIntent", own(&R::outcome_intent))
                                      .required("summary", own(&R::summary))
                                      .required("projectFolder", own(&R::project_folder))
                                      .required("runOwner", own(&R::run_owner))
                                      .required("kind", own(&R::kind))
                                      .defaulted("briefing", own(&R::briefing))
                                      .omit_when_empty()
                                      .defaulted("handbackTrigger", own(&R::handback_trigger))
                                      .omit_when_empty()
                                      .defaulted("receiptMustContain", own(&R::receipt_must_contain))
                                      .omit_when_empty()
                                      .defaulted("receiptPath", own(&R::receipt_path))
                                      .omit_when_empty()
                                      .optional("liveActor", own(&R::live_actor))
                                      .omit_when_absent()
                                      .optional("threadId", own(&R::thread_id))
                                      .omit_when_absent()
                                      .optional("threadIdB", own(&R::thread_id_b))
                                      .omit_when_absent()
                                      .optional("blocker", own(&R::blocker))
                                      .omit_when_absent()
                                      .optional("pauseReason", own(&R::pause_reason))
                                      .omit_when_absent()
                                      .required("rounds", own(&R::rounds))
                                      .required("startedAtMs", own(&R::started_at_ms))
                                      .optional("finishedAtMs", own(&R::finished_at_ms))
                                      .omit_when_absent()
                                      .required("hasSeal", own(&R::has_seal))
                                      .required("diskPulse", &R::disk_pulse)
                                      .required("usage", &R::usage);
  return description;
}

OrchestratorJobSnapshotEntry job_snapshot_entry(const OrchestratorJobEntry& job) {
  OrchestratorJobSnapshotEntry entry;
  static_cast<JobState&>(entry) = job;
  entry.id = job.job_id;
  if (trim_white_space(job.kind).empty()) entry.kind = "full";
  entry.disk_pulse = job.disk_pulse.value_or(records::stored::DiskPulse{});
  return entry;
}

std::string job_snapshot_entry_text(const OrchestratorJobSnapshotEntry& entry) {
  return records::write_json_text(entry).value_or(std::string());
}

Json job_snapshot_entry_json(const OrchestratorJobSnapshotEntry& entry) { return records::to_json_value(entry); }

}  // namespace quorvex::orchestrator::table
