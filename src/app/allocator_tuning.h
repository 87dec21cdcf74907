#pragma once
// How the app's process sets up glibc's allocator for a long run of chat turns.

namespace quorvex::app {

// Takes the app's allocator setting (allocator_tunables.h) out of the environment again when the
// launcher added it, putting the person's own GLIBC_TUNABLES back as they were, so that no process
// the app starts (the web views, the agent's browser, terminal commands, MCP servers, a relaunch)
// inherits it, and names the process as it was started (the launcher's name). Every start of the
// app names the launcher (app/cli_shim.h, program_to_start); the app itself never runs again.
// Started without the launcher's marker, a program asking kWhenMissing (the test host) first runs
// itself again, at once and in the same process, with the setting added as the launcher adds it:
// glibc reads it only while it loads the program.
//
// The setting cuts each thread's cache of freed blocks to one block of each size. Left at glibc's
// seven of each size up to 1 KiB, those blocks, counted as in use, lie wherever a turn's
// short-lived blocks lay and pin those pages, which no trim gives back: a long chat's memory grew
// with them. With no cache at all every small block takes the arena's lock, which cost a long turn
// about 5% more CPU; one block of each size keeps a thread's free-then-allocate pairs off the lock
// (bench/README.md, "Each thread's cache of freed blocks cut to one of each size"). A person who set
// the count themselves keeps it, for blocks of 128 bytes at most unless they set that size as well.
//
// Call it first in main, before any thread starts; when the program cannot be run again it goes on
// as it is, with a line on standard error.
enum class AllocatorRestart { kNever, kWhenMissing };
void settle_allocator_tunables(char** argv, AllocatorRestart restart);

// The allocator's limits set through mallopt: set before the process starts its threads (an arena
// made before the limit stays), and again when an app is built.
void set_allocator_limits();

}  // namespace quorvex::app
