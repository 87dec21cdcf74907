#pragma once
// The end of a Lite job: the finisher settles the job in the table (a job the user cancelled
// meanwhile stays cancelled), drops its task and its window binding, and announces
// `vantor://roduzazed-lite-finished` only when it settled the job. Beside it, the summary of a
// paused job.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/lite/lite_standing.h"
#include "orchestrator/records/orchestrator_seal.h"

namespace quorvex::orchestrator::lite {

inline constexpr const char* kLiteCancelledSummary = "Task Ready to Begin";

// The reason's label, then one space and the trimmed detail when it is not blank.
std::string lite_pause_summary(PauseReason reason, std::string_view detail);

// Whether the job was settled (and announced).
bool finish_orchestrator_lite_job(const host::OrchestratorHostServices& services, const std::string& job_id,
                               const LiteFinish& finish, const std::optional<std::string>& thread_id,
                               std::uint32_t rounds);

}  // namespace quorvex::orchestrator::lite
