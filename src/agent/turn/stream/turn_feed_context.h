#pragma once
// Forwarding a turn's streamed reply into its stream feed: every fragment (the start of a provider
// attempt, assistant text, reasoning, tool-call fragments) becomes a feed record naming the turn,
// the chat and the window, pushed into the feed's head. On the way the reasoning streamed so far
// is kept for the turn's reasoning watchdog, the reply text of the current attempt is kept (a
// stopped turn stores what the user saw), and the tool-call ids of the current attempt are noted.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "llm/stream_delta.h"
#include "records/turn_policy.h"
#include "runtime/cancellation.h"
#include "support/named_mutex.h"
#include "agent/turn/stream/stream_feed.h"

namespace quorvex::turn {

// Reasoning of this many characters in one request makes the watchdog fire, in every request.
inline constexpr std::size_t kReasoningWatchdogChars = 33'000;

// A new provider attempt of the turn begins.
struct AttemptStart {};

using TurnStreamDelta =
    std::variant<AttemptStart, llm::ContentDelta, llm::ReasoningDelta, llm::ToolCallDelta>;

// Filled by the turn loop and shared by reference for the whole turn. The shared members are the
// turn's own state: forwarding appends to the reasoning text and the seen ids, fires the watchdog
// (once a request: it sets the fired flag, counts the firing and cancels `bail_out`) and consumes
// the line-break flag.
struct TurnFeedContext {
  std::string job_id;
  std::string thread_id;  // threadId and chatId of every record
  std::string session_id;
  std::string turn_id;
  std::string assistant_live_id;
  std::string mode;
  std::optional<std::string> window_label;

  std::shared_ptr<NamedMutex<std::string>> reasoning_so_far =
      std::make_shared<NamedMutex<std::string>>("turn reasoning text");
  // The reply text the current attempt streamed so far (what the user has seen of it).
  std::shared_ptr<NamedMutex<std::string>> content_so_far =
      std::make_shared<NamedMutex<std::string>>("turn reply text");
  std::shared_ptr<std::atomic<bool>> watchdog_fired = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<std::uint32_t>> watchdog_count =
      std::make_shared<std::atomic<std::uint32_t>>(0);
  runtime::CancellationToken bail_out;
  std::shared_ptr<NamedMutex<std::vector<std::string>>> seen_tool_call_ids =
      std::make_shared<NamedMutex<std::vector<std::string>>>("turn seen tool call ids");

  StreamFeedHandle feed;
  std::uint32_t reasoning_wake_index = 0;
  std::uint32_t wake_index = 0;
  bool continue_reasoning = false;
  std::atomic<bool> reasoning_line_break_pending{false};
  records::TurnOrigin origin = records::TurnOrigin::kWindow;  // who started the turn
};

// Turns the fragment into a feed record and pushes it into the turn's feed; empty assistant text
// (unless it replaces) and empty reasoning push nothing. Never fails.
void feed_stream_delta(TurnFeedContext& context, TurnStreamDelta delta);

// The sink a streaming chat-completions call hands its fragments to (feed_stream_delta for each);
// the context must outlive it.
llm::StreamDeltaSink turn_feed_sink(TurnFeedContext& context);

}  // namespace quorvex::turn
