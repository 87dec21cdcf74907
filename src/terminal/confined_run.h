#pragma once
// A child of its own (platform/child_process.h: contained, jailed when its request carries a file
// confinement) run to its end with both outputs kept: for the programs the app itself runs on a
// chat's files, such as the syntax checks after an edit.

#include <chrono>

#include "platform/child_process.h"
#include "support/result.h"
#include "system/program_launch.h"

namespace quorvex::terminal {

// Runs the request (pipes; standard input empty) until the child and every process of its group have
// ended, or the time limit runs out: then the whole group is killed and the run is marked timed out.
// The run's wait status holds the child's exit code as a normal exit would (a signal's end as 128 plus
// its number). Fails with the system's text when the child cannot be started.
Result<system::CapturedRun> run_child_to_end(platform::ChildSpawnRequest request, std::chrono::milliseconds time_limit);

}  // namespace quorvex::terminal
