#pragma once
// The wake stream relay: turns the events of one streamed driver attempt into the window's live
// view (throttled `assistant` snapshots that carry only what was added, one `tool_start` per
// streamed tool call) and watches the streamed reasoning for the bail-out threshold, cutting the
// attempt off through its token when the reasoning runs away.
//
//   WakeStreamShared shared;                 // once per wake
//   WakeStreamRelay relay(feed, assistant_id, model, shared);
//   relay.start_round(attempt_token, now);   // every round
//   relay.relay(AttemptStart{});             // every attempt; then request.sink = relay.sink();
//
// The relay runs on the wake's task: the streaming client calls it from inside the attempt.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <variant>

#include "llm/stream_delta.h"
#include "orchestrator/run/feed/orchestrator_feed.h"
#include "runtime/cancellation.h"

namespace quorvex::orchestrator::run {

// Reasoning of this many characters (Unicode scalar values) in one attempt is a runaway.
inline constexpr std::size_t kBailoutReasoningChars = 33'000;
// A wake bails out at most this many times; after that its reasoning runs unchecked.
inline constexpr std::uint32_t kMaxWakeBailouts = 2;
// The window gets at most one unforced snapshot per this interval.
inline constexpr std::chrono::milliseconds kSnapshotInterval{48};

using SteadyInstant = std::chrono::steady_clock::time_point;

// What a wake shares with the relays of all its rounds.
struct WakeStreamShared {
  std::mutex reasoning_lock;
  std::string reasoning;  // the current round's streamed reasoning
  std::atomic<bool> bailout{false};
  std::atomic<std::uint32_t> bailouts{0};

  // The round's reasoning, copied under the lock.
  std::string reasoning_copy();
  void clear_reasoning();
};

// How far the window has been shown the round's texts.
struct StreamSnapshotState {
  std::size_t content_sent = 0;
  std::size_t reasoning_sent = 0;
  SteadyInstant last_emitted{};
};

// A round's state: nothing sent, last emitted a second before the round start (the start itself
// when the clock cannot go back that far), so the first snapshot goes out at once.
StreamSnapshotState fresh_snapshot_state(SteadyInstant round_start);

// The `assistant` snapshot of the texts, when one is due; updates the state when it is.
std::optional<Json> feed_fragment_item(StreamSnapshotState& state, std::string_view assistant_id,
                                       std::string_view model, std::string_view content, std::string_view reasoning,
                                       bool forced, SteadyInstant now);

struct AttemptStart {};
using WakeStreamEvent = std::variant<AttemptStart, llm::ContentDelta, llm::ReasoningDelta, llm::ToolCallDelta>;

// The number of characters of a UTF-8 text (continuation bytes not counted).
std::size_t utf8_char_count(std::string_view text);

class WakeStreamRelay {
 public:
  WakeStreamRelay(WakeFeed feed, std::string assistant_id, std::string model, WakeStreamShared& shared);

  // A new round: empty buffers and announced calls, the snapshot state reset to `round_start`, the
  // shared reasoning emptied and the bail-out flag lowered; `attempt_token` is the round's.
  void start_round(runtime::CancellationToken attempt_token, SteadyInstant round_start);

  void relay(const WakeStreamEvent& event);
  void relay(const WakeStreamEvent& event, SteadyInstant now);

  // The attempt's final snapshot, forced, of the completion's texts.
  void final_snapshot(std::string_view content, std::string_view reasoning);

  // A sink for the streaming client that hands every delta to relay().
  llm::StreamDeltaSink sink();

  const std::string& content() const { return content_; }
  const std::string& reasoning() const { return reasoning_; }

 private:
  void snapshot(std::string_view content, std::string_view reasoning, bool forced, SteadyInstant now);

  WakeFeed feed_;
  std::string assistant_id_;
  std::string model_;
  WakeStreamShared& shared_;
  runtime::CancellationToken attempt_token_;
  StreamSnapshotState state_;
  std::string content_;
  std::string reasoning_;
  std::size_t reasoning_chars_ = 0;  // of reasoning_
  std::set<std::string> announced_;
};

}  // namespace quorvex::orchestrator::run
