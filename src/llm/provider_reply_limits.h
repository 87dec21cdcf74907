#pragma once
// How much of a provider's reply the client holds at once, and how long a streamed reply may run.
// A reply read whole (a one-shot completion, a model listing) is bounded as a whole. A streamed
// reply may run long: what waits unread is bounded (the pieces queued for the reading task and one
// unfinished stream line), and so are the text one streamed reply gathers and the time it runs, so
// that a provider that never ends its stream is stopped. Crossing a limit ends the transfer there
// with an error naming the limit.

#include <chrono>
#include <cstddef>

namespace quorvex::llm {

// A one-shot completion or a model listing: real ones are a few MiB at most.
inline constexpr std::size_t kMaxProviderReplyBytes = std::size_t{32} << 20;
// The body of a non-2xx reply, which is only relayed as text inside an error.
inline constexpr std::size_t kMaxProviderErrorBodyBytes = std::size_t{64} << 10;
// Body pieces received but not yet taken by the reading task; the transfer waits while this many
// are queued (the connection's own flow control then holds the provider back).
inline constexpr std::size_t kMaxQueuedReplyBytes = std::size_t{4} << 20;
// The text one streamed reply gathers: its content, reasoning, tool-call arguments and reasoning
// details together. The largest output windows offered are about 128k tokens, half a MiB of text
// or so; sixteen times that is no reply but a runaway stream.
inline constexpr std::size_t kMaxStreamedReplyBytes = std::size_t{8} << 20;
// How long one streamed reply may run, from its request to its end. A slow local model writing a
// long file at a few tokens a second takes some minutes; a reply still running after this long is a
// stream that does not end (the user can stop one sooner).
inline constexpr std::chrono::milliseconds kMaxStreamedReplyTime = std::chrono::minutes(20);

}  // namespace quorvex::llm
