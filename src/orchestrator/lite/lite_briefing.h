#pragma once
// The user restates what a running Lite job is for: the new briefing replaces both the job's
// briefing and its outcome intent in the table, and the job takes them up before its next proxy
// turn. Errors, in this order: "jobId is required.", "Briefing cannot be empty.", "Roduzazed job is
// not live.", "Not a Lite takeover.", "Roduzazed is not running."; a failed call changes nothing.

#include "orchestrator/table/orchestrator_host_controller.h"
#include "records/command_request_records.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

Status set_orchestrator_lite_briefing(const orchestrator::table::ControllerContext& context,
                                   const records::SetRoduzazedLiteBriefingRequest& request);

}  // namespace quorvex::orchestrator::lite
