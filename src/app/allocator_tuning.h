#pragma once
// How the app's process takes up the allocator setting its launcher started it with.

namespace quorvex::app {

// Takes the allocator setting (allocator_tunables.h) out of the environment again when the launcher
// added it (launcher/main.cpp, which every start of the app names: app/cli_shim.h, program_to_start),
// putting the person's own GLIBC_TUNABLES back as they were, so that no process the app starts (the
// web views, the agent's browser, terminal commands, MCP servers, a relaunch) inherits it, and names
// the process as it was started (the launcher's name). Started without the launcher's marker, the
// program runs as it was loaded, with glibc's own caches: glibc reads the setting only while it loads
// a program.
//
// The setting cuts each thread's cache of freed blocks to one block of each size. Left at glibc's
// seven of each size up to 1 KiB, those blocks, counted as in use, lie wherever a turn's
// short-lived blocks lay and pin those pages, which no trim gives back: a long chat's memory grew
// with them. With no cache at all every small block takes the arena's lock, which cost a long turn
// about 5% more CPU; one block of each size keeps a thread's free-then-allocate pairs off the lock
// (bench/README.md, "Each thread's cache of freed blocks cut to one of each size"). A person who set
// the count themselves keeps it, for blocks of 128 bytes at most unless they set that size as well.
// The heap's other limits are set through the C library's calls (support/heap.h, set_heap_limits).
//
// Call it first in main, before any thread starts.
void settle_allocator_tunables(char** argv);

}  // namespace quorvex::app
