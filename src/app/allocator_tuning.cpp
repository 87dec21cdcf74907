#include "app/allocator_tuning.h"

#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>

#include "app/allocator_tunables.h"

namespace quorvex::app {

namespace {

// Run in the launcher's place, the process is named after the app's file; `ps` and the desktop show the name
// the person started (the launcher's, which kept the arguments as given).
void name_process_as_started(char** argv) {
  if (argv == nullptr || argv[0] == nullptr) return;
  const char* started = std::strrchr(argv[0], '/');
  started = started == nullptr ? argv[0] : started + 1;
  if (*started == '\0') return;
  ::prctl(PR_SET_NAME, started, 0, 0, 0);
}

}  // namespace

void settle_allocator_tunables(char** argv) {
  if (std::getenv(kAllocatorTunedMarker) == nullptr) return;
  ::unsetenv(kAllocatorTunedMarker);
  if (const char* persons = std::getenv(kPersonsTunablesVariable)) {
    ::setenv(kTunablesVariable, persons, 1);
    ::unsetenv(kPersonsTunablesVariable);
  } else {
    ::unsetenv(kTunablesVariable);
  }
  name_process_as_started(argv);
}

}  // namespace quorvex::app
