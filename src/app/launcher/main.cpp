// The program a person starts (`quorvex`), and the one every start of the app names (the desktop
// entry, the command-line shims, the window the command line starts, the relaunch after an update):
// it runs the app (`quorvex-app`, in the same folder) in its place, with its arguments, with glibc's
// caches of freed blocks per thread cut to one block of each size. A person's own GLIBC_TUNABLES
// keep their other tunables: the setting is added after them, and their value is handed to the app
// to put back for the processes it starts; one that sets the cache's count itself holds as it is,
// with the cache kept to blocks of 128 bytes at most unless they set that size too.
// glibc reads that setting only while it loads a program: the app setting it for itself would have
// to load its libraries twice, about 100 ms more at every start, where loading this program takes
// about a millisecond. The app takes the setting out of its environment again at once, and names its
// process after this program (app/allocator_tuning.h). No other start of the app adds the setting.
//
// The headless test host is started the same way: a build of this program named for it
// (QUORVEX_LAUNCHED_PROGRAM) runs the host's own executable.
//
// C library calls only: a C++ library loaded here would be loaded for nothing.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "app/allocator_tunables.h"

namespace {

// The program run in this one's place, in its folder.
#ifdef QUORVEX_LAUNCHED_PROGRAM
constexpr char kLaunchedProgram[] = QUORVEX_LAUNCHED_PROGRAM;
#else
constexpr auto& kLaunchedProgram = quorvex::app::kAppExecutableName;
#endif

}  // namespace

int main(int /*argc*/, char** argv) {
  namespace app = quorvex::app;
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    fprintf(stderr, "quorvex: cannot find its own folder: %s\n", strerror(errno));
    return 127;
  }
  path[length] = '\0';
  char* slash = strrchr(path, '/');
  if (slash == nullptr || static_cast<size_t>(slash + 1 - path) + sizeof kLaunchedProgram > sizeof path) {
    fprintf(stderr, "quorvex: its own path is too long: %s\n", path);
    return 127;
  }
  memcpy(slash + 1, kLaunchedProgram, sizeof kLaunchedProgram);
  const char* persons = getenv(app::kTunablesVariable);
  if (persons == nullptr) {
    setenv(app::kTunablesVariable, app::kAllocatorTunables, 1);
  } else {
    setenv(app::kPersonsTunablesVariable, persons, 1);
    persons = getenv(app::kPersonsTunablesVariable);
    const char* added = nullptr;
    size_t added_size = 0;
    if (strstr(persons, app::kTcacheCountTunable) == nullptr) {
      added = app::kAllocatorTunables;
      added_size = sizeof app::kAllocatorTunables;
    } else if (strstr(persons, app::kTcacheMaxTunable) == nullptr) {
      added = app::kPersonsCountTunables;
      added_size = sizeof app::kPersonsCountTunables;
    }
    if (added != nullptr) {
      const size_t persons_length = strlen(persons);
      char* tunables = static_cast<char*>(malloc(persons_length + 1 + added_size));
      if (tunables != nullptr) {
        char* end = tunables;
        if (persons_length > 0) {
          memcpy(end, persons, persons_length);
          end += persons_length;
          *end++ = ':';
        }
        memcpy(end, added, added_size);
        setenv(app::kTunablesVariable, tunables, 1);
      }
    }
  }
  setenv(app::kAllocatorTunedMarker, "1", 1);
  execv(path, argv);
  fprintf(stderr, "quorvex: cannot start %s: %s\n", path, strerror(errno));
  return 127;
}
