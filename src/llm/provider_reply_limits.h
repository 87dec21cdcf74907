#pragma once
// How much of a provider's reply the client holds at once. A reply read whole (a one-shot
// completion, a model listing) is bounded as a whole; a streamed reply may run long, so only what
// waits unread is bounded: the pieces queued for the reading task and one unfinished stream line.
// Crossing a whole-reply limit ends the transfer there with an error naming the limit.

#include <cstddef>

namespace quorvex::llm {

// A one-shot completion or a model listing: real ones are a few MiB at most.
inline constexpr std::size_t kMaxProviderReplyBytes = std::size_t{32} << 20;
// The body of a non-2xx reply, which is only relayed as text inside an error.
inline constexpr std::size_t kMaxProviderErrorBodyBytes = std::size_t{64} << 10;
// Body pieces received but not yet taken by the reading task; the transfer waits while this many
// are queued (the connection's own flow control then holds the provider back).
inline constexpr std::size_t kMaxQueuedReplyBytes = std::size_t{4} << 20;

}  // namespace quorvex::llm
