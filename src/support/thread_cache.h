#pragma once
// A thread's cache of freed blocks handed back to the arenas. glibc keeps up to seven freed blocks of
// each of 64 sizes up to 1 KiB in a cache of each thread's own, for that thread's next allocations. They
// count as in use, so malloc_trim cannot give back the pages they sit on, and they go back to the arenas
// only when the thread ends: a thread that lives on (a runtime worker, the HTTP loop's) keeps them, each
// on a page of its own through a long chat whose heap is otherwise free there. glibc has no call to empty
// a thread's cache; these two do it in two halves, on the thread whose cache it is and on one that has
// none.

#include <cstddef>
#include <vector>

namespace quorvex {

// How many blocks take_thread_cache takes: seven of each of the 64 cached sizes.
inline constexpr std::size_t kThreadCacheBlocks = 64 * 7;

// Allocates again, on the calling thread, seven blocks of each size its cache keeps, appended to
// `blocks`: the cache serves a size from itself before the arena, so its own come first and leave it
// empty (the rest are cut from the arena). `blocks` should have room for kThreadCacheBlocks more, so that
// growing it takes nothing from the cache. Outside glibc, nothing.
void take_thread_cache(std::vector<void*>& blocks);

// Frees `blocks` on a thread of its own that has allocated nothing, so keeps no cache (or gives it back
// as it ends): each block goes back to its arena's bins, where malloc_trim can give its pages back.
// Returns once that thread has ended; it blocks the caller for as long.
void free_past_thread_caches(std::vector<void*>& blocks);

}  // namespace quorvex
