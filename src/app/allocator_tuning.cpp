#include "app/allocator_tuning.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/allocator_tunables.h"
#include "app/cli_shim.h"
#include "support/diag.h"

namespace quorvex::app {

namespace {

// Run in its place, the process is named after the app's file; `ps` and the desktop show the name
// the person started (the launcher's, which kept the arguments as given).
void name_process_as_started(char** argv) {
  if (argv == nullptr || argv[0] == nullptr) return;
  const char* started = std::strrchr(argv[0], '/');
  started = started == nullptr ? argv[0] : started + 1;
  if (*started == '\0') return;
  ::prctl(PR_SET_NAME, started, 0, 0, 0);
}

}  // namespace

void settle_allocator_tunables(char** argv, AllocatorRestart restart) {
  if (std::getenv(kAllocatorTunedMarker) != nullptr) {
    ::unsetenv(kAllocatorTunedMarker);
    if (const char* persons = std::getenv(kPersonsTunablesVariable)) {
      ::setenv(kTunablesVariable, persons, 1);
      ::unsetenv(kPersonsTunablesVariable);
    } else {
      ::unsetenv(kTunablesVariable);
    }
    name_process_as_started(argv);
    return;
  }
  if (restart == AllocatorRestart::kNever) return;
  // As the launcher does: a person's own tunables hold, with the setting after them unless they set
  // the cache's count themselves; then the cache keeps only small blocks unless they set that too.
  if (const char* persons = std::getenv(kTunablesVariable)) {
    const std::string own = persons;
    const bool own_count = own.find(kTcacheCountTunable) != std::string::npos;
    if (own_count && own.find(kTcacheMaxTunable) != std::string::npos) return;
    ::setenv(kPersonsTunablesVariable, own.c_str(), 1);
    ::setenv(kTunablesVariable,
             (own.empty() ? std::string() : own + ":").append(own_count ? kPersonsCountTunables : kAllocatorTunables).c_str(),
             1);
  } else {
    ::setenv(kTunablesVariable, kAllocatorTunables, 1);
  }
  ::setenv(kAllocatorTunedMarker, "1", 1);
  // By its path, so that the process keeps the program's name; by the link when the file behind
  // that path has gone (an update replaced it), which still names this very program.
  const std::string program = current_executable_path().value_or("/proc/self/exe").string();
  ::execv(program.c_str(), argv);
  const int error = errno;
  ::unsetenv(kAllocatorTunedMarker);
  if (const char* persons = std::getenv(kPersonsTunablesVariable)) {
    ::setenv(kTunablesVariable, persons, 1);
    ::unsetenv(kPersonsTunablesVariable);
  } else {
    ::unsetenv(kTunablesVariable);
  }
  diag::line(diag::kDesktop, std::string("runs with glibc's full caches of freed blocks per thread: could not start again: ") +
                                 std::strerror(error));
}

void set_allocator_limits() {
  // glibc keeps what a thread frees in that thread's own arena, one per pool thread: after large
  // reads on the blocking pool the process held many arenas of free memory. Two arenas keep it
  // reused across the pool. One would keep a long chat's host lower still, but every thread of a
  // parallel walk then waits on its lock: measured in bench/README.md ("A kept message a few
  // pointers wide; the arenas limited from the start").
  mallopt(M_ARENA_MAX, 2);
  // A fixed threshold: blocks of 1 MiB and more (a long thread's answer text and the steps of its
  // growth) are mapped and given back whole when freed. Left to itself, glibc raises the threshold to
  // the largest block freed so far, and every later answer was cut out of the arenas, which kept its
  // pieces resident between loads.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Setting the threshold above also fixes the trim threshold at glibc's 128 KiB: every free that left
  // more than that at an arena's top gave it back, and the next round of a turn (its request body, its
  // stream's pieces, its answer, each a few hundred KiB) took it again, a page fault for every page.
  // A turn's free memory goes back when it ends (release_free_heap), so the top may keep more.
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
}

}  // namespace quorvex::app
