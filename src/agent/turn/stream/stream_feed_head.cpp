#include "agent/turn/stream/stream_feed_head.h"

#include <algorithm>
#include <utility>

#include "support/text.h"
#include "agent/turn/stream/reveal_pacing.h"
#include "agent/turn/stream/feed_record_delta.h"
#include "agent/turn/stream/tool_call_faces.h"

namespace quorvex::turn {

namespace {

// What routes a feed record in the head: its delta's kind, and whether an attempt keeps the reasoning.
struct FeedRoute {
  std::optional<std::string> kind;
  bool continue_reasoning = false;
};

const records::RecordDescription<FeedRoute>& describe(records::Tag<FeedRoute>) {
  using R = FeedRoute;
  static const auto description =
      records::RecordDescription<R>("FeedRoute")
          .field("kind", &R::kind, records::Presence::kDefaulted, records::read_text_when_text)
          .field("continueReasoning", &R::continue_reasoning, records::Presence::kDefaulted, records::read_true_flag);
  return description;
}

void start_attempt(StreamFeedHead& head, Json record, bool continue_reasoning) {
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
    Json abandon = record;
    abandon["delta"] = Json{{"kind", "abandon_running_paints"}, {"ids", std::move(abandoned)}};
    head.pending_abandon = std::move(abandon);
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

std::vector<Json> collect_frames(StreamFeedHead& head, bool final, bool repaint_faces = true) {
  std::vector<Json> frames;
  if (head.pending_abandon) frames.push_back(*std::exchange(head.pending_abandon, std::nullopt));
  if (head.pending_attempt) frames.push_back(*std::exchange(head.pending_attempt, std::nullopt));
  if (auto frame = take_reveal_frame(head.reasoning, final)) frames.push_back(std::move(*frame));
  if (auto frame = take_reveal_frame(head.assistant, final)) frames.push_back(std::move(*frame));
  if (repaint_faces || has_unpainted_call(head.faces)) {
    for (Json& face : drain_tool_call_faces(head)) frames.push_back(std::move(face));
  }
  for (Json& record : head.pass_through) frames.push_back(std::move(record));
  head.pass_through.clear();
  return frames;
}

}  // namespace

StreamFeedHead new_stream_feed_head(const std::optional<std::string>& shown_reasoning) {
  StreamFeedHead head;
  if (shown_reasoning && !shown_reasoning->empty()) head.reasoning = seeded_reveal_lane(*shown_reasoning);
  return head;
}

void ingest_feed_record(StreamFeedHead& head, Json record) {
  const FeedRoute route = records::read_loose_record<FeedRecordDelta<FeedRoute>>(record).delta;
  const std::string kind = route.kind.value_or(std::string());
  if (kind == "reasoning") {
    ingest_reveal_delta(head.reasoning, std::move(record));
  } else if (kind == "assistant") {
    ingest_reveal_delta(head.assistant, std::move(record));
  } else if (kind == "tool_call_delta") {
    head.assistant.ingest_closed = true;  // tool calls follow the text
    ingest_tool_call_delta(head.faces, records::read_loose_record<ToolCallPieceRecord>(record));
  } else if (kind == "attempt_start") {
    start_attempt(head, std::move(record), route.continue_reasoning);
  } else {
    head.pass_through.push_back(std::move(record));
  }
}

std::vector<Json> take_frames(StreamFeedHead& head) { return collect_frames(head, false); }

std::vector<Json> take_final_frames(StreamFeedHead& head) { return collect_frames(head, true); }

std::vector<Json> take_arrival_frames(StreamFeedHead& head) { return collect_frames(head, false, false); }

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
