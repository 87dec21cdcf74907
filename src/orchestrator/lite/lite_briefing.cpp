#include "orchestrator/lite/lite_briefing.h"

#include "support/text.h"

namespace quorvex::orchestrator::lite {

Status set_orchestrator_lite_briefing(const orchestrator::table::ControllerContext& context,
                                   const records::SetRoduzazedLiteBriefingRequest& request) {
  const std::string job_id = trimmed(request.job_id);
  if (job_id.empty()) return Err("jobId is required.");
  return orchestrator::table::set_lite_takeover_briefing(context, job_id, request.briefing);
}

}  // namespace quorvex::orchestrator::lite
