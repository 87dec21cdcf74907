#pragma once
// One text lane of a stream feed head (reasoning or assistant text): everything received for it,
// how much of it the window may see so far, and how much of that was already sent in frames.
// Counts of revealed text are characters (Unicode scalar values); the sent cut is a byte offset.

#include <cstddef>
#include <optional>
#include <string>

#include "agent/feed/feed_record.h"

namespace quorvex::turn {

struct RevealLane {
  std::string text;              // everything received for the lane (UTF-8)
  std::optional<feed::FeedEnvelope> envelope;  // the latest text record's; none: no frame yet
  std::string kind;                             // the latest text record's delta kind
  std::size_t revealed = 0;      // characters of the text the window may see
  std::size_t sent_cut = 0;      // bytes of the text already sent in frames
  bool resend = false;           // the next frame carries the whole revealed text
  bool ingest_closed = false;    // no more text will come
  bool last_sent_ingest_closed = false;
  bool last_sent_reveal_complete = false;
};

// Back to an empty lane (no envelope or kind, nothing revealed or sent, every flag clear).
void reset_reveal_lane(RevealLane& lane);

// The lane with this text already shown: all of it revealed and sent, no envelope.
RevealLane seeded_reveal_lane(std::string text);

// Takes the text of a "reasoning" or "assistant" feed record into the lane: its content extends
// the text when it is a fragment, else it is the lane's whole text (a text that does not continue
// what was received restarts the lane). The record's envelope and kind become the lane's.
void ingest_reveal_delta(RevealLane& lane, feed::FeedEnvelope envelope, feed::TextDelta delta);

// The frame that brings the window up to the revealed text (with `final`, the whole text): the
// lane's envelope with a reveal delta of its kind; none when the lane has no envelope or, unless
// final, nothing changed since the last frame.
std::optional<feed::FeedRecord> take_reveal_frame(RevealLane& lane, bool final);

// The lane's character count.
std::size_t reveal_lane_total(const RevealLane& lane);

// The lane has an envelope and characters that are not revealed yet.
bool reveal_lane_has_backlog(const RevealLane& lane);

// take_reveal_frame (not final) would give a frame.
bool reveal_lane_is_dirty(const RevealLane& lane);

}  // namespace quorvex::turn
