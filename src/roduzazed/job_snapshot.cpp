#include "roduzazed/job_snapshot.h"

#include <algorithm>
#include <utility>

#include "records/record_json.h"
#include "roduzazed/wake_usage.h"
#include "support/text.h"

namespace quorvex::roduzazed {
namespace {

void newest_first(std::vector<RoduzazedJobEntry>& jobs, bool by_finish) {
  auto key = [by_finish](const RoduzazedJobEntry& job) {
    return by_finish ? job.finished_at_ms.value_or(job.started_at_ms) : job.started_at_ms;
  };
  std::stable_sort(jobs.begin(), jobs.end(),
                   [&key](const RoduzazedJobEntry& a, const RoduzazedJobEntry& b) { return key(a) > key(b); });
}

}  // namespace

const records::RecordDescription<RoduzazedSnapshot>& describe(records::Tag<RoduzazedSnapshot>) {
  using R = RoduzazedSnapshot;
  static const auto description = records::RecordDescription<R>("RoduzazedSnapshot")
                                      .required("runningCount", &R::running_count)
                                      .required("jobs", &R::jobs);
  return description;
}

RoduzazedSnapshot take_roduzazed_snapshot(RoduzazedHostController& controller) {
  std::vector<RoduzazedJobEntry> live;
  std::vector<RoduzazedJobEntry> paused;
  std::vector<RoduzazedJobEntry> rest;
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
  RoduzazedSnapshot snapshot;
  for (const RoduzazedJobEntry& job : live) {
    if (trim_white_space(job.kind) != "lite") ++snapshot.running_count;
  }
  for (const auto* group : {&live, &paused, &rest}) {
    for (const RoduzazedJobEntry& job : *group) {
      RoduzazedJobSnapshotEntry entry = job_snapshot_entry(job);
      entry.usage = roduzazed_job_wake_usage(controller, job.job_id);
      snapshot.jobs.push_back(std::move(entry));
    }
  }
  return snapshot;
}

std::string roduzazed_snapshot_text(const RoduzazedSnapshot& snapshot) {
  return records::write_json_text(snapshot).value_or(std::string());
}

Json roduzazed_snapshot_json(const RoduzazedSnapshot& snapshot) { return records::to_json_value(snapshot); }

}  // namespace quorvex::roduzazed
