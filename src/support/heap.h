#pragma once
// The program's calls on the C library's heap: the limits it runs with, and handing freed memory back
// to the system. The C library keeps what the program frees for its next allocations, in the arena of
// each thread that allocated it, and returns only a free stretch at the very top of an arena. A burst
// of short-lived work (a chat turn copies its whole conversation several times over) therefore leaves
// every arena it touched as large as that burst until the next one, and the process as large as its
// largest turns so far. The cache of freed blocks per thread is set before the program loads, through
// GLIBC_TUNABLES (app/allocator_tuning.h): glibc reads it only then.

namespace quorvex {

// The heap's limits: two arenas, blocks of 1 MiB and more mapped on their own, and an arena's free top
// kept up to 4 MiB. Set before the process starts its threads (an arena made before the limit stays),
// and again when an app is built. Outside glibc, nothing.
void set_heap_limits();

// Gives the whole free pages of every arena back to the system, then the free top of the calling
// thread's arena (release_thread_arena_top); where the C library has no such call (outside glibc),
// nothing. It takes each arena's lock in turn: call it off the threads that must not wait, when a
// burst is over.
void release_free_heap();

// Gives back the free top of the arena the calling thread allocates from. glibc's malloc_trim gives
// back the main arena's top and the free pages inside every arena, but a thread's arena keeps its top
// resident until one free leaves more than the trim threshold there, so after a burst that ended below
// it the top stays as large as the burst's highest moment. This cuts a few blocks just under the
// mapping threshold from the arena (from its top where no free stretch inside holds them, without
// touching their pages) and frees them again: the top they leave is past the trim threshold, and the
// arena gives it back whole. A call on a thread of the main arena moves its break up and down again.
// Outside glibc, nothing.
void release_thread_arena_top();

}  // namespace quorvex
