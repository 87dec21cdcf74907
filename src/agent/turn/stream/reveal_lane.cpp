#include "agent/turn/stream/reveal_lane.h"

#include <utility>

#include "support/text_clip.h"
#include "agent/turn/stream/feed_record_delta.h"

namespace quorvex::turn {

namespace {

// What a "reasoning" or "assistant" delta brings to its lane.
struct RevealPiece {
  std::optional<std::string> content;
  bool fragment = false;
};

const records::RecordDescription<RevealPiece>& describe(records::Tag<RevealPiece>) {
  using R = RevealPiece;
  static const auto description =
      records::RecordDescription<R>("RevealPiece")
          .field("content", &R::content, records::Presence::kDefaulted, records::read_text_when_text)
          .field("fragment", &R::fragment, records::Presence::kDefaulted, records::read_true_flag);
  return description;
}

// What a frame says in its delta besides the envelope's members.
struct RevealFrame {
  std::string content;
  bool fragment = false;
  bool reveal = true;
  bool ingest_closed = false;
  bool reveal_complete = false;
};

const records::RecordDescription<RevealFrame>& describe(records::Tag<RevealFrame>) {
  using R = RevealFrame;
  static const auto description = records::RecordDescription<R>("RevealFrame")
                                      .required("content", &R::content)
                                      .required("fragment", &R::fragment)
                                      .required("reveal", &R::reveal)
                                      .required("ingestClosed", &R::ingest_closed)
                                      .required("revealComplete", &R::reveal_complete);
  return description;
}

// The record's delta when it is an object.
Json* delta_object(Json& record) {
  if (!record.is_object()) return nullptr;
  const auto found = record.find("delta");
  return found != record.end() && found->is_object() ? &*found : nullptr;
}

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

void ingest_reveal_delta(RevealLane& lane, Json record) {
  RevealPiece piece = records::read_loose_record<FeedRecordDelta<RevealPiece>>(record).delta;
  std::string content = std::move(piece.content).value_or(std::string());
  const bool fragment = piece.fragment;

  if (fragment) {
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

  if (Json* delta = delta_object(record)) delta->erase("content");
  lane.envelope = std::move(record);
}

std::optional<Json> take_reveal_frame(RevealLane& lane, bool final) {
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

  Json frame = *lane.envelope;
  if (Json* delta = delta_object(frame)) {
    delta->update(records::to_json_value(RevealFrame{std::move(content), fragment, true, at.closed, at.complete}));
  }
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
