#include "agent/turn/stream/reveal_lane.h"

#include <utility>

#include "support/text_clip.h"

namespace quorvex::turn {

namespace {

bool on_char_boundary(const std::string& text, std::size_t offset) {
  if (offset > text.size()) return false;
  if (offset == text.size()) return true;
  return (static_cast<unsigned char>(text[offset]) & 0xC0u) != 0x80u;
}

// Where the text of the lane is cut for a frame, and what the frame says about the lane.
struct LaneCut {
  std::size_t cut = 0;
  bool closed = false;
  bool complete = false;
};

LaneCut lane_cut(const RevealLane& lane) {
  const std::size_t total = reveal_lane_total(lane);
  LaneCut out;
  out.cut = lane.revealed >= total ? lane.text.size() : first_chars(lane.text, lane.revealed).size();
  out.closed = lane.ingest_closed;
  out.complete = lane.ingest_closed && lane.revealed >= total;
  return out;
}

bool continues_sent_text(const RevealLane& lane, std::size_t cut) {
  return !lane.resend && cut >= lane.sent_cut && on_char_boundary(lane.text, lane.sent_cut);
}

}  // namespace

void reset_reveal_lane(RevealLane& lane) { lane = RevealLane{}; }

RevealLane seeded_reveal_lane(std::string text) {
  RevealLane lane;
  lane.revealed = character_count(text);
  lane.sent_cut = text.size();
  lane.text = std::move(text);
  return lane;
}

std::size_t reveal_lane_total(const RevealLane& lane) { return character_count(lane.text); }

void ingest_reveal_delta(RevealLane& lane, feed::FeedEnvelope envelope, feed::TextDelta delta) {
  std::string& content = delta.content;
  if (delta.fragment) {
    lane.text += content;
  } else {
    const bool extends = lane.text.empty() || content.compare(0, lane.text.size(), lane.text) == 0;
    lane.text = std::move(content);
    if (!extends) {
      lane.revealed = 0;
      lane.sent_cut = 0;
      lane.resend = true;
    }
  }

  const std::size_t total = reveal_lane_total(lane);
  if (lane.revealed > total) lane.revealed = total;
  if (!on_char_boundary(lane.text, lane.sent_cut)) {
    lane.sent_cut = 0;
    lane.resend = true;
  }

  lane.envelope = std::move(envelope);
  lane.kind = std::move(delta.kind);
}

std::optional<feed::FeedRecord> take_reveal_frame(RevealLane& lane, bool final) {
  if (!lane.envelope) return std::nullopt;
  if (final) lane.revealed = reveal_lane_total(lane);
  const LaneCut at = lane_cut(lane);

  std::string content;
  bool fragment = false;
  if (continues_sent_text(lane, at.cut)) {
    if (!final && at.cut == lane.sent_cut && at.closed == lane.last_sent_ingest_closed &&
        at.complete == lane.last_sent_reveal_complete) {
      return std::nullopt;
    }
    content = lane.text.substr(lane.sent_cut, at.cut - lane.sent_cut);
    fragment = true;
  } else {
    content = lane.text.substr(0, at.cut);
  }

  feed::FeedRecord frame{*lane.envelope,
                         feed::RevealFrameDelta{lane.kind, std::move(content), fragment, true, at.closed, at.complete}};
  lane.sent_cut = at.cut;
  lane.resend = false;
  lane.last_sent_ingest_closed = at.closed;
  lane.last_sent_reveal_complete = at.complete;
  return frame;
}

bool reveal_lane_has_backlog(const RevealLane& lane) {
  return lane.envelope.has_value() && lane.revealed < reveal_lane_total(lane);
}

bool reveal_lane_is_dirty(const RevealLane& lane) {
  if (!lane.envelope) return false;
  const LaneCut at = lane_cut(lane);
  if (!continues_sent_text(lane, at.cut)) return true;
  return at.cut != lane.sent_cut || at.closed != lane.last_sent_ingest_closed ||
         at.complete != lane.last_sent_reveal_complete;
}

}  // namespace quorvex::turn
