#pragma once
// Whether a wake offers the driver its read tools: from the first wake on an existing code base, and
// on a new project once the driver has sent the coding agent its first message.

#include "orchestrator/records/prep_receipt.h"
#include "orchestrator/records/session_record.h"

namespace quorvex::orchestrator {

bool read_tools_enabled(const OrchestratorSession& session, const PrepReceipt& prep);

}  // namespace quorvex::orchestrator
