#pragma once
// Handing freed heap memory back to the system. The C library keeps what the program frees for its
// next allocations, in the arena of each thread that allocated it, and returns only a free stretch at
// the very top of an arena. A burst of short-lived work (a chat turn copies its whole conversation
// several times over) therefore leaves every arena it touched as large as that burst until the next
// one, and the process as large as its largest turns so far.

namespace quorvex {

// Gives the whole free pages of every arena back to the system; where the C library has no such
// call (outside glibc), nothing. It takes each arena's lock in turn: call it off the threads that
// must not wait, when a burst is over.
void release_free_heap();

}  // namespace quorvex
