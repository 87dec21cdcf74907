#include "orchestrator/table/job_snapshot.h"

#include <algorithm>
#include <utility>

#include "orchestrator/table/wake_usage.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {
namespace {

void newest_first(std::vector<OrchestratorJobEntry>& jobs, bool by_finish) {
  auto key = [by_finish](const OrchestratorJobEntry& job) {
    return by_finish ? job.finished_at_ms.value_or(job.started_at_ms) : job.started_at_ms;
  };
  std::stable_sort(jobs.begin(), jobs.end(),
                   [&key](const OrchestratorJobEntry& a, const OrchestratorJobEntry& b) { return key(a) > key(b); });
}

}  // namespace

const records::RecordDescription<OrchestratorSnapshot>& describe(records::Tag<OrchestratorSnapshot>) {
  using R = OrchestratorSnapshot;
  static const auto description = records::RecordDescription<R>("RoduzazedSnapshot")
                                      .required("runningCount", &R::running_count)
                                      .required("jobs", &R::jobs);
  return description;
}

OrchestratorSnapshot take_orchestrator_snapshot(OrchestratorHostController& controller) {
  std::vector<OrchestratorJobEntry> live;
  std::vector<OrchestratorJobEntry> paused;
  std::vector<OrchestratorJobEntry> rest;
  {
    auto table = controller.jobs.lock_or_fatal();
    for (const auto& [id, job] : *table) {
      if (is_live_job_status(job.status)) {
        live.push_back(job);
      } else if (job.status == kJobPaused) {
        paused.push_back(job);
      } else {
        rest.push_back(job);
      }
    }
  }
  newest_first(live, false);
  newest_first(paused, false);
  newest_first(rest, true);
  OrchestratorSnapshot snapshot;
  for (const OrchestratorJobEntry& job : live) {
    if (trim_white_space(job.kind) != "lite") ++snapshot.running_count;
  }
  for (const auto* group : {&live, &paused, &rest}) {
    for (const OrchestratorJobEntry& job : *group) {
      OrchestratorJobSnapshotEntry entry = job_snapshot_entry(job);
      entry.usage = orchestrator_job_wake_usage(controller, job.job_id);
      snapshot.jobs.push_back(std::move(entry));
    }
  }
  return snapshot;
}

std::string orchestrator_snapshot_text(const OrchestratorSnapshot& snapshot) {
  return records::write_json_text(snapshot).value_or(std::string());
}

Json orchestrator_snapshot_json(const OrchestratorSnapshot& snapshot) { return records::to_json_value(snapshot); }

}  // namespace quorvex::orchestrator::table
