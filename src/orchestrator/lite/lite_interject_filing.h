#pragma once
// Filing a user's interjection into a running Lite job: the job must be a running Lite job with a
// chat; the words are stored in the chat's thread at once, announced ("user" phase), queued for the
// job, and answered by their own task (lite_interject_turn.h). With `now` the chat's running coding
// turn is stopped so the job takes the interjection up at once.
//
// Errors, in this order: "jobId is required.", "Interject text is required.", "Roduzazed job is not
// live.", "Not a Lite takeover.", "Roduzazed is not running.", "This takeover has no chat.", the
// LLM settings' error, the brain store's error.

#include <memory>

#include "orchestrator/host/orchestrator_host_services.h"
#include "records/command_request_records.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

runtime::Task<Status> file_lite_interjection(std::shared_ptr<const host::OrchestratorHostServices> services,
                                             records::InterjectRoduzazedLiteRequest request);

}  // namespace quorvex::orchestrator::lite
