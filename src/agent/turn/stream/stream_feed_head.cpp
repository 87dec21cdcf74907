#include "agent/turn/stream/stream_feed_head.h"

#include <algorithm>
#include <utility>

#include "support/text.h"
#include "agent/feed/host_turn_feed_records.h"
#include "agent/turn/stream/reveal_pacing.h"
#include "agent/turn/stream/tool_call_faces.h"

namespace quorvex::turn {

namespace {

void start_attempt(StreamFeedHead& head, feed::FeedRecord record, bool continue_reasoning) {
  std::vector<std::string> abandoned = std::exchange(head.painted_face_ids, {});
  std::optional<std::string> file_edit = std::exchange(head.current_file_edit_call, std::nullopt);
  if (file_edit && !trim_white_space(*file_edit).empty() &&
      std::find(abandoned.begin(), abandoned.end(), *file_edit) == abandoned.end()) {
    abandoned.push_back(*file_edit);
  }
  if (!continue_reasoning) reset_reveal_lane(head.reasoning);
  reset_reveal_lane(head.assistant);
  head.faces = FacePaintState{};
  head.pass_through.clear();

  if (!abandoned.empty()) {
    head.pending_abandon = feed::FeedRecord{
        record.envelope,
        feed::AbandonRunningPaintsDelta{std::string(feed::kAbandonRunningPaintsKind), std::move(abandoned)}};
  }
  head.pending_attempt = std::move(record);
}

void advance_lane(RevealLane& lane, std::chrono::nanoseconds elapsed, double factor) {
  if (!reveal_lane_has_backlog(lane)) return;
  const std::size_t total = reveal_lane_total(lane);
  lane.revealed += reveal_step(total - lane.revealed, elapsed, factor);
}

void advance_both(StreamFeedHead& head, std::chrono::nanoseconds elapsed, double pace) {
  advance_lane(head.reasoning, elapsed, kReasoningPaceFactor * pace);
  advance_lane(head.assistant, elapsed, kAssistantPaceFactor * pace);
}

// Some call of the head has pieces but no face painted yet.
bool has_unpainted_call(const FacePaintState& faces) {
  for (const std::string& id : faces.pending_call_ids) {
    if (!faces.signatures_by_face_id.contains(id)) return true;
  }
  return false;
}

// Moves the record, when there is one, to the end of the frames.
void take_record(std::vector<StreamFeedFrame>& frames, std::optional<feed::FeedRecord> record) {
  if (record) frames.emplace_back(std::in_place_type<feed::FeedRecord>, std::move(*record));
}

std::vector<StreamFeedFrame> collect_frames(StreamFeedHead& head, bool final, bool repaint_faces = true) {
  std::vector<StreamFeedFrame> frames;
  take_record(frames, std::exchange(head.pending_abandon, std::nullopt));
  take_record(frames, std::exchange(head.pending_attempt, std::nullopt));
  take_record(frames, take_reveal_frame(head.reasoning, final));
  take_record(frames, take_reveal_frame(head.assistant, final));
  if (repaint_faces || has_unpainted_call(head.faces)) {
    for (Json& face : drain_tool_call_faces(head)) frames.emplace_back(std::in_place_type<Json>, std::move(face));
  }
  for (feed::FeedRecord& record : head.pass_through) {
    frames.emplace_back(std::in_place_type<feed::FeedRecord>, std::move(record));
  }
  head.pass_through.clear();
  return frames;
}

}  // namespace

StreamFeedHead new_stream_feed_head(const std::optional<std::string>& shown_reasoning) {
  StreamFeedHead head;
  if (shown_reasoning && !shown_reasoning->empty()) head.reasoning = seeded_reveal_lane(*shown_reasoning);
  return head;
}

Json write_stream_feed_frame(StreamFeedFrame frame) {
  if (auto* record = std::get_if<feed::FeedRecord>(&frame)) return feed::write_feed_record(*record);
  return std::move(std::get<Json>(frame));
}

void ingest_feed_record(StreamFeedHead& head, feed::FeedRecord record) {
  if (auto* text = std::get_if<feed::TextDelta>(&record.delta)) {
    if (text->kind == "reasoning" || text->kind == "assistant") {
      RevealLane& lane = text->kind == "reasoning" ? head.reasoning : head.assistant;
      ingest_reveal_delta(lane, std::move(record.envelope), std::move(*text));
      return;
    }
  } else if (auto* piece = std::get_if<feed::ToolCallPieceDelta>(&record.delta)) {
    head.assistant.ingest_closed = true;  // tool calls follow the text
    ingest_tool_call_delta(head.faces, std::move(record.envelope), std::move(*piece));
    return;
  } else if (const auto* attempt = std::get_if<feed::AttemptStartDelta>(&record.delta)) {
    const bool continue_reasoning = attempt->continue_reasoning;
    start_attempt(head, std::move(record), continue_reasoning);
    return;
  }
  head.pass_through.push_back(std::move(record));
}

bool ingest_later_call_piece(StreamFeedHead& head, feed::ToolCallPieceDelta& piece) {
  const std::string id = trimmed(piece.id);
  if (id.empty() || !head.faces.calls_by_id.contains(id)) return false;
  head.assistant.ingest_closed = true;  // tool calls follow the text
  ingest_tool_call_delta(head.faces, feed::FeedEnvelope{}, std::move(piece));
  return true;
}

std::vector<StreamFeedFrame> take_frames(StreamFeedHead& head) { return collect_frames(head, false); }

std::vector<StreamFeedFrame> take_final_frames(StreamFeedHead& head) { return collect_frames(head, true); }

std::vector<StreamFeedFrame> take_arrival_frames(StreamFeedHead& head) {
  return collect_frames(head, false, false);
}

bool feed_head_has_pending(const StreamFeedHead& head) {
  return head.pending_abandon.has_value() || head.pending_attempt.has_value() ||
         head.faces.tool_call_changes || !head.pass_through.empty() ||
         reveal_lane_has_backlog(head.reasoning) || reveal_lane_has_backlog(head.assistant) ||
         reveal_lane_is_dirty(head.reasoning) || reveal_lane_is_dirty(head.assistant);
}

bool feed_head_has_arrival_work(const StreamFeedHead& head) {
  return head.pending_abandon.has_value() || head.pending_attempt.has_value() || !head.pass_through.empty() ||
         reveal_lane_has_backlog(head.reasoning) || reveal_lane_has_backlog(head.assistant) ||
         reveal_lane_is_dirty(head.reasoning) || reveal_lane_is_dirty(head.assistant) ||
         has_unpainted_call(head.faces);
}

void advance_reveal_paced(StreamFeedHead& head, std::chrono::nanoseconds elapsed) {
  advance_both(head, elapsed, 1.0);
}

void advance_reveal_fast(StreamFeedHead& head, std::chrono::nanoseconds elapsed) {
  advance_both(head, elapsed, kFastPaceFactor);
}

}  // namespace quorvex::turn
