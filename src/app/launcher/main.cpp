// The program a person starts (`quorvex`): it runs the app (`quorvex-app`, in the same folder) in
// its place, with its arguments, with glibc's caches of freed blocks per thread cut to one block of
// each size unless the person set the allocator's tunables themselves. glibc reads that setting only
// while it loads a program: the app setting it for itself would have to load its libraries twice,
// about 100 ms more at every start, where loading this program takes about a millisecond. The app
// takes the setting out of its environment again at once (app/allocator_tuning.h).
//
// C library calls only: a C++ library loaded here would be loaded for nothing.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "app/allocator_tunables.h"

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
  if (slash == nullptr || static_cast<size_t>(slash + 1 - path) + sizeof app::kAppExecutableName > sizeof path) {
    fprintf(stderr, "quorvex: its own path is too long: %s\n", path);
    return 127;
  }
  memcpy(slash + 1, app::kAppExecutableName, sizeof app::kAppExecutableName);
  if (getenv(app::kTunablesVariable) == nullptr) {
    setenv(app::kTunablesVariable, app::kAllocatorTunables, 1);
    setenv(app::kAllocatorTunedMarker, "1", 1);
  }
  execv(path, argv);
  fprintf(stderr, "quorvex: cannot start %s: %s\n", path, strerror(errno));
  return 127;
}
