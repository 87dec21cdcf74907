#pragma once
// The glibc allocator setting the app runs with, shared by the program a person starts
// (launcher/main.cpp) and the app itself (allocator_tuning.h). Constants only: the launcher links
// nothing of the app.

namespace quorvex::app {

inline constexpr char kTunablesVariable[] = "GLIBC_TUNABLES";
// Each thread's cache of freed blocks cut to one block of each size (glibc's own default is seven).
inline constexpr char kAllocatorTunables[] = "glibc.malloc.tcache_count=1";
// Set beside the tunables when they are the app's own and not the person's, so that the app takes
// both out of its environment again.
inline constexpr char kAllocatorTunedMarker[] = "QUORVEX_ALLOCATOR_TUNED";
// The app's own executable, in the launcher's folder.
inline constexpr char kAppExecutableName[] = "quorvex-app";

}  // namespace quorvex::app
