#pragma once
// The threads the DevTools connections of the process run on, and the guard's file reads: made on
// first use and kept for the life of the process (as the spawning thread of platform/ is), so that
// a connection's last owner may let it go at any time, also after the runtime has gone at exit,
// and what it holds still ends where it was made.

#include "runtime/runtime.h"

namespace quorvex::browser {

runtime::Executor devtools_threads();

}  // namespace quorvex::browser
