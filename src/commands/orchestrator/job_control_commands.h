#pragma once
// The window's commands that read and stop Roduzazed jobs: the job snapshot, a job's wakes, whether
// a job has a pause seal, and pausing one job, cancelling one and cancelling every running one.

#include "records/stored/roduzazed_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// {runningCount, jobs}.
void roduzazed_snapshot(shell::InvokeCall& call);
// {jobId, wakes, usage}; "jobId is required." for a blank id.
void roduzazed_job_wakes(shell::InvokeCall& call, const records::stored::RoduzazedJobWakesRequest& request);
// Whether the folder's brain holds the job's pause seal; false for a blank id or folder.
void roduzazed_seal_exists(shell::InvokeCall& call, const records::stored::RoduzazedSealExistsRequest& request);

// 1 when the job paused, 0 when there was nothing to pause, or the pause's error.
runtime::Task<void> roduzazed_pause_job(shell::InvokeCall call, records::stored::PauseRoduzazedJobRequest request);
// 1 when the running job was cancelled, else 0.
runtime::Task<void> roduzazed_cancel_job(shell::InvokeCall call, records::stored::CancelRoduzazedJobRequest request);
// How many running jobs were cancelled.
runtime::Task<void> roduzazed_cancel(shell::InvokeCall call);

}  // namespace quorvex::commands
