#pragma once
// The glibc allocator setting the app runs with, shared by the program a person starts
// (launcher/main.cpp) and the app itself (allocator_tuning.h). Constants only: the launcher links
// nothing of the app.

namespace quorvex::app {

inline constexpr char kTunablesVariable[] = "GLIBC_TUNABLES";
// Each thread's cache of freed blocks cut to one block of each size (glibc's own default is seven).
inline constexpr char kAllocatorTunables[] = "glibc.malloc.tcache_count=1";
// Set by the launcher, so that the app takes its setting out of its environment again and names its
// process as the launcher's.
inline constexpr char kAllocatorTunedMarker[] = "QUORVEX_ALLOCATOR_TUNED";
// The person's own GLIBC_TUNABLES as the launcher found them, when they had set it: the app puts it
// back exactly, so that the processes it starts get the person's value.
inline constexpr char kPersonsTunablesVariable[] = "QUORVEX_ALLOCATOR_PERSONS_TUNABLES";
// The tunable the app's setting sets: a person's own setting of it holds.
inline constexpr char kTcacheCountTunable[] = "glibc.malloc.tcache_count=";
// With a person's own count of the cache, the blocks it keeps are those of 128 bytes at most: a
// larger count of the larger sizes pins pages of a long chat's freed memory a turn at a time
// (bench/README.md, "The person's own count of the cache"). The count still holds for every size
// kept, and so does a person's own setting of the largest size.
inline constexpr char kTcacheMaxTunable[] = "glibc.malloc.tcache_max=";
inline constexpr char kPersonsCountTunables[] = "glibc.malloc.tcache_max=128";
// The app's own executable, in the launcher's folder: the launcher is named without its "-app"
// (app/cli_shim.h, program_to_start).
inline constexpr char kAppExecutableName[] = "quorvex-app";

}  // namespace quorvex::app
