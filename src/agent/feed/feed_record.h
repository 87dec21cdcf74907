#pragma once
// A feed record as a turn's stream feed carries it between the turn and its window: who it belongs to
// (the envelope: every member but "delta") and its delta, a record of its own for each kind of piece.
// A record is written where it leaves for the window (write_feed_record in host_turn_feed_records.h);
// until then it travels as these records.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/description.h"

namespace quorvex::feed {

// The members of a feed record besides its delta. A turn's stream sets jobId, threadId, chatId,
// sessionId, turnId, wakeIndex, assistantLiveId, mode, viaRoduzazed (written when true) and
// windowLabel (when known); a record of a HostTurnFeedIdentity (feed_envelope) has the context head
// instead: roduzazedDriven always, windowLabel and roduzazedSlot when set, no assistantLiveId.
struct FeedEnvelope {
  std::string job_id;
  std::string thread_id;
  std::string chat_id;
  std::string session_id;
  std::string turn_id;
  std::uint32_t wake_index = 0;
  std::optional<std::string> assistant_live_id;
  std::string mode;
  std::optional<bool> roduzazed_driven;
  std::optional<std::string> roduzazed_slot;
  bool via_roduzazed = false;
  std::optional<std::string> window_label;
};
const records::RecordDescription<FeedEnvelope>& describe(records::Tag<FeedEnvelope>);

// Reasoning ("reasoning") or assistant text ("assistant"): with `fragment` what extends the lane's
// text, else its whole text. A fragment flag that is false is not written.
struct TextDelta {
  std::string kind;
  std::string content;
  bool fragment = false;
};
const records::RecordDescription<TextDelta>& describe(records::Tag<TextDelta>);

// What a text lane sends the window: the text since its last frame (fragment) or the whole text
// revealed so far, and whether more text will come and whether all of it is shown.
struct RevealFrameDelta {
  std::string kind;
  std::string content;
  bool fragment = false;
  bool reveal = true;
  bool ingest_closed = false;
  bool reveal_complete = false;
};
const records::RecordDescription<RevealFrameDelta>& describe(records::Tag<RevealFrameDelta>);

// One streamed piece of a tool call, as the provider gave it.
struct ToolCallPieceDelta {
  std::string kind = "tool_call_delta";
  std::string id;
  std::string name;
  std::string arguments;
  std::uint32_t index = 0;
};
const records::RecordDescription<ToolCallPieceDelta>& describe(records::Tag<ToolCallPieceDelta>);

// A new provider attempt begins; continueReasoning (written when true) keeps the reasoning shown.
struct AttemptStartDelta {
  std::string kind = "attempt_start";
  bool continue_reasoning = false;
};
const records::RecordDescription<AttemptStartDelta>& describe(records::Tag<AttemptStartDelta>);

// The faces of a failed attempt that will never finish.
struct AbandonRunningPaintsDelta {
  std::string kind = "abandon_running_paints";
  std::vector<std::string> ids;
};
const records::RecordDescription<AbandonRunningPaintsDelta>& describe(records::Tag<AbandonRunningPaintsDelta>);

// A delta of a kind the stream feed head does not read: its JSON object as written, sent on as it is.
struct PassThroughDelta {
  std::string text;
};

using FeedDelta = std::variant<TextDelta, RevealFrameDelta, ToolCallPieceDelta, AttemptStartDelta,
                               AbandonRunningPaintsDelta, PassThroughDelta>;

struct FeedRecord {
  FeedEnvelope envelope;
  FeedDelta delta;
};

}  // namespace quorvex::feed
