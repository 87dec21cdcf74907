#include "agent/turn/stream/turn_feed_context.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "agent/turn/world/turn_ids.h"

namespace quorvex::turn {

namespace {

// The deltas a turn's stream feeds its head.
struct AttemptStartDelta {
  std::string kind = "attempt_start";
  bool continue_reasoning = false;
};

const records::RecordDescription<AttemptStartDelta>& describe(records::Tag<AttemptStartDelta>) {
  using R = AttemptStartDelta;
  static const auto description = records::RecordDescription<R>("AttemptStartDelta")
                                      .required("kind", &R::kind)
                                      .defaulted("continueReasoning", &R::continue_reasoning)
                                      .omit_when_empty();
  return description;
}

// Assistant text or reasoning.
struct TextDelta {
  std::string kind;
  std::string content;
  bool fragment = false;
};

const records::RecordDescription<TextDelta>& describe(records::Tag<TextDelta>) {
  using R = TextDelta;
  static const auto description = records::RecordDescription<R>("TextDelta")
                                      .required("kind", &R::kind)
                                      .required("content", &R::content)
                                      .required("fragment", &R::fragment);
  return description;
}

struct ToolCallPieceDelta {
  std::string kind = "tool_call_delta";
  std::string id;
  std::string name;
  std::string arguments;
  std::uint32_t index = 0;
};

const records::RecordDescription<ToolCallPieceDelta>& describe(records::Tag<ToolCallPieceDelta>) {
  using R = ToolCallPieceDelta;
  static const auto description = records::RecordDescription<R>("ToolCallPieceDelta")
                                      .required("kind", &R::kind)
                                      .required("id", &R::id)
                                      .required("name", &R::name)
                                      .required("arguments", &R::arguments)
                                      .required("index", &R::index);
  return description;
}

// A feed record of the turn's stream: who it belongs to, and its delta.
template <class Delta>
struct TurnStreamRecord {
  std::string job_id;
  std::string thread_id;
  std::string chat_id;
  std::string session_id;
  std::string turn_id;
  std::uint32_t wake_index = 0;
  std::string assistant_live_id;
  std::string mode;
  Delta delta;
  bool via_roduzazed = false;
  std::optional<std::string> window_label;
};

template <class Delta>
const records::RecordDescription<TurnStreamRecord<Delta>>& describe(records::Tag<TurnStreamRecord<Delta>>) {
  using R = TurnStreamRecord<Delta>;
  static const auto description = records::RecordDescription<R>("TurnStreamRecord")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("chatId", &R::chat_id)
                                      .required("sessionId", &R::session_id)
                                      .required("turnId", &R::turn_id)
                                      .required("wakeIndex", &R::wake_index)
                                      .required("assistantLiveId", &R::assistant_live_id)
                                      .required("mode", &R::mode)
                                      .required("delta", &R::delta)
                                      .defaulted("viaRoduzazed", &R::via_roduzazed)
                                      .omit_when_empty()
                                      .optional("windowLabel", &R::window_label)
                                      .omit_when_absent();
  return description;
}

using TurnStreamDeltaRecord = std::variant<AttemptStartDelta, TextDelta, ToolCallPieceDelta>;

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

void note_tool_call_id(TurnFeedContext& context, const std::string& id) {
  std::string core = trimmed(id);
  if (core.empty()) return;
  auto seen = context.seen_tool_call_ids->lock_or_fatal();
  if (std::find(seen->begin(), seen->end(), core) == seen->end()) seen->push_back(std::move(core));
}

// The delta of the fragment, or none when nothing is to be pushed.
std::optional<TurnStreamDeltaRecord> delta_record(TurnFeedContext& context, TurnStreamDelta& delta) {
  if (std::holds_alternative<AttemptStart>(delta)) {
    context.seen_tool_call_ids->lock_or_fatal()->clear();
    context.content_so_far->lock_or_fatal()->clear();
    return AttemptStartDelta{"attempt_start", context.continue_reasoning};
  }
  if (auto* text = std::get_if<llm::ContentDelta>(&delta)) {
    keep_reply_text(context, *text);
    if (text->text.empty() && !text->replace) return std::nullopt;
    return TextDelta{"assistant", std::move(text->text), !text->replace};
  }
  if (auto* reasoning = std::get_if<llm::ReasoningDelta>(&delta)) {
    if (reasoning->text.empty()) return std::nullopt;
    const bool line_break = context.reasoning_line_break_pending.exchange(false);
    std::string content =
        line_break ? std::string(1, '\n').append(reasoning->text) : std::move(reasoning->text);
    return TextDelta{"reasoning", std::move(content), true};
  }
  auto& call = std::get<llm::ToolCallDelta>(delta);
  note_tool_call_id(context, call.id);
  return ToolCallPieceDelta{"tool_call_delta", std::move(call.id), std::move(call.name), std::move(call.arguments),
                            call.index};
}

}  // namespace

void feed_stream_delta(TurnFeedContext& context, TurnStreamDelta delta) {
  if (auto* reasoning = std::get_if<llm::ReasoningDelta>(&delta)) watch_reasoning(context, reasoning->text);
  const bool is_reasoning = std::holds_alternative<llm::ReasoningDelta>(delta);
  std::optional<TurnStreamDeltaRecord> delta_piece = delta_record(context, delta);
  if (!delta_piece) return;

  std::visit(
      [&](auto& piece) {
        using Delta = std::decay_t<decltype(piece)>;
        const TurnStreamRecord<Delta> record{
            context.job_id,
            context.thread_id,
            context.thread_id,
            context.session_id,
            context.turn_id,
            is_reasoning ? context.reasoning_wake_index : context.wake_index,
            mint_assistant_live_id(context.assistant_live_id, context.turn_id, context.wake_index),
            context.mode,
            std::move(piece),
            context.origin == records::TurnOrigin::kOrchestrator,
            context.window_label};
        push_stream_feed_delta(context.feed, records::to_json_value(record));
      },
      *delta_piece);
}

llm::StreamDeltaSink turn_feed_sink(TurnFeedContext& context) {
  return [&context](const llm::StreamDelta& delta) {
    std::visit([&context](const auto& piece) { feed_stream_delta(context, TurnStreamDelta(piece)); }, delta);
  };
}

}  // namespace quorvex::turn
