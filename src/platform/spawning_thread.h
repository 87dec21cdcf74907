#pragma once
// One thread of the process that lives until the process ends, on which contained children are
// forked. A child may ask to be ended when the thread that forked it ends (PR_SET_PDEATHSIG follows
// the forking thread, not the process): forked here, that is when the process itself ends.

#include <functional>

namespace quorvex::platform {

// Runs `work` on the spawning thread (started on first use) and waits until it has run.
void run_on_spawning_thread(const std::function<void()>& work);

}  // namespace quorvex::platform
