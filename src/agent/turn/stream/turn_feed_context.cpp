#include "agent/turn/stream/turn_feed_context.h"

#include <algorithm>
#include <utility>

#include "support/text.h"
#include "support/text_clip.h"
#include "agent/turn/world/turn_ids.h"

namespace quorvex::turn {

namespace {

void watch_reasoning(TurnFeedContext& context, const std::string& fragment) {
  auto reasoning = context.reasoning_so_far->lock_or_fatal();
  *reasoning += fragment;
  if (context.watchdog_fired->load()) return;
  // A text has at least as many bytes as characters: the count is needed only past the mark.
  if (reasoning->size() < kReasoningWatchdogChars || character_count(*reasoning) < kReasoningWatchdogChars)
    return;
  context.watchdog_count->fetch_add(1);
  context.watchdog_fired->store(true);
  context.bail_out.cancel();
}

void keep_reply_text(TurnFeedContext& context, const llm::ContentDelta& text) {
  auto content = context.content_so_far->lock_or_fatal();
  if (text.replace) *content = text.text;
  else *content += text.text;
}

// Every piece of a call carries its id: a copy is made only for an id not seen yet.
void note_tool_call_id(TurnFeedContext& context, const std::string& id) {
  const std::string_view core = trim_white_space(id);
  if (core.empty()) return;
  auto seen = context.seen_tool_call_ids->lock_or_fatal();
  if (std::find(seen->begin(), seen->end(), core) == seen->end()) seen->emplace_back(core);
}

// The delta of the fragment, or none when nothing is to be pushed.
std::optional<feed::FeedDelta> delta_record(TurnFeedContext& context, TurnStreamDelta& delta) {
  if (std::holds_alternative<AttemptStart>(delta)) {
    context.seen_tool_call_ids->lock_or_fatal()->clear();
    context.content_so_far->lock_or_fatal()->clear();
    return feed::AttemptStartDelta{"attempt_start", context.continue_reasoning};
  }
  if (auto* text = std::get_if<llm::ContentDelta>(&delta)) {
    keep_reply_text(context, *text);
    if (text->text.empty() && !text->replace) return std::nullopt;
    return feed::TextDelta{"assistant", std::move(text->text), !text->replace};
  }
  if (auto* reasoning = std::get_if<llm::ReasoningDelta>(&delta)) {
    if (reasoning->text.empty()) return std::nullopt;
    const bool line_break = context.reasoning_line_break_pending.exchange(false);
    std::string content =
        line_break ? std::string(1, '\n').append(reasoning->text) : std::move(reasoning->text);
    return feed::TextDelta{"reasoning", std::move(content), true};
  }
  auto& call = std::get<llm::ToolCallDelta>(delta);
  note_tool_call_id(context, call.id);
  return feed::ToolCallPieceDelta{"tool_call_delta", std::move(call.id), std::move(call.name),
                                  std::move(call.arguments), call.index};
}

// The envelope of a streamed record: the turn's ids, and the wake of the reasoning or of the reply.
feed::FeedEnvelope feed_envelope(const TurnFeedContext& context, bool is_reasoning) {
  feed::FeedEnvelope envelope;
  envelope.job_id = context.job_id;
  envelope.thread_id = context.thread_id;
  envelope.chat_id = context.thread_id;
  envelope.session_id = context.session_id;
  envelope.turn_id = context.turn_id;
  envelope.wake_index = is_reasoning ? context.reasoning_wake_index : context.wake_index;
  envelope.assistant_live_id = mint_assistant_live_id(context.assistant_live_id, context.turn_id, context.wake_index);
  envelope.mode = context.mode;
  envelope.via_roduzazed = context.origin == records::TurnOrigin::kOrchestrator;
  envelope.window_label = context.window_label;
  return envelope;
}

}  // namespace

void feed_stream_delta(TurnFeedContext& context, TurnStreamDelta delta) {
  if (auto* reasoning = std::get_if<llm::ReasoningDelta>(&delta)) watch_reasoning(context, reasoning->text);
  const bool is_reasoning = std::holds_alternative<llm::ReasoningDelta>(delta);
  std::optional<feed::FeedDelta> delta_piece = delta_record(context, delta);
  if (!delta_piece) return;

  if (auto* piece = std::get_if<feed::ToolCallPieceDelta>(&*delta_piece)) {
    // A call's later pieces merge into the call the head holds, which keeps its first piece's envelope.
    push_stream_call_piece(context.feed, std::move(*piece), [&context] { return feed_envelope(context, false); });
    return;
  }
  push_stream_feed_delta(context.feed, feed::FeedRecord{feed_envelope(context, is_reasoning), std::move(*delta_piece)});
}

llm::StreamDeltaSink turn_feed_sink(TurnFeedContext& context) {
  return [&context](const llm::StreamDelta& delta) {
    std::visit([&context](const auto& piece) { feed_stream_delta(context, TurnStreamDelta(piece)); }, delta);
  };
}

}  // namespace quorvex::turn
