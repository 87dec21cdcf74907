#include "support/heap_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvex {

void release_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace quorvex
