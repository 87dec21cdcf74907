#pragma once
// `vantor_roduzazed_start` and `vantor_roduzazed_resume_job`: the window starts a Roduzazed job on a
// project folder, or resumes a paused one (in place, or from its pause seal). Both answer
// {kind "codingRoduzazedStarted", jobId, status "running", source "vantor_roduzazed", threadId,
// threadIdB} as soon as the job's run task is started.

#include "records/stored/roduzazed_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> roduzazed_start(shell::InvokeCall call, records::stored::StartRoduzazedRequest request);
runtime::Task<void> roduzazed_resume_job(shell::InvokeCall call, records::stored::ResumeRoduzazedJobRequest request);

}  // namespace quorvex::commands
