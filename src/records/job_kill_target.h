#pragma once
// One job a "vantor://host-turn-kill" event stops, as the windows are told it: the job, its coding thread
// (null without one), who runs it and why it stops. The Roduzazed's table and controls build the targets;
// the host turn events send them.

#include <optional>
#include <string>

#include "records/description.h"

namespace quorvex::records {

inline constexpr const char* kJobKillCancel = "cancel";  // the job ends: the window lets go of it
inline constexpr const char* kJobKillPause = "pause";    // the job waits: the window only stops its turns

struct JobKillTarget {
  std::string job_id;
  std::optional<std::string> thread_id;
  std::string run_owner;
  std::string reason;  // kJobKillCancel or kJobKillPause
};
const RecordDescription<JobKillTarget>& describe(Tag<JobKillTarget>);

}  // namespace quorvex::records
