#pragma once
// The stream feed head of a turn: what a streamed model reply has delivered so far and what the
// window has been sent of it. Streamed fragments go in as feed records (ingest_feed_record); frames
// come out (take_frames) at the pace of the relay that drives the head. Reasoning and assistant
// text are revealed progressively, the fragments of each tool call are merged by call id so its
// face can be painted as it grows, and the start of a new attempt withdraws what the failed one
// had shown. Records of any other kind pass through unchanged. Records go in and frames come out as
// typed feed records; only a painted face comes out as the JSON record its painter wrote.
//
// The head is shared by the turn that feeds it and the relay task, always under its lock
// (SharedStreamFeedHead); none of these operations waits.

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agent/feed/feed_record.h"
#include "support/json.h"
#include "support/named_mutex.h"
#include "agent/turn/faces/face_paint_state.h"
#include "agent/turn/stream/reveal_lane.h"

namespace quorvex::turn {

inline constexpr const char* kStreamFeedHeadLock = "stream feed head";

struct StreamFeedHead {
  std::vector<std::string> painted_face_ids;  // faces sent in the current attempt
  RevealLane reasoning;
  RevealLane assistant;
  FacePaintState faces;
  std::vector<feed::FeedRecord> pass_through;         // records of other kinds, sent unchanged in order
  std::optional<std::string> current_file_edit_call;  // id of the file-edit call whose face went last
  std::optional<feed::FeedRecord> pending_attempt;    // the latest "attempt_start" record
  std::optional<feed::FeedRecord> pending_abandon;    // its "abandon_running_paints" record
};

// One frame the head gives out: a feed record of its own, or a painted face's record as the face
// painter wrote it.
using StreamFeedFrame = std::variant<feed::FeedRecord, Json>;

// The frame as the window gets it (feed::write_feed_record, or the face's record itself).
Json write_stream_feed_frame(StreamFeedFrame frame);

using SharedStreamFeedHead = NamedMutex<StreamFeedHead>;

// A head whose reasoning lane starts with `shown_reasoning`, all of it revealed and sent.
StreamFeedHead new_stream_feed_head(const std::optional<std::string>& shown_reasoning);

// Routes one feed record by its delta: text of kind "reasoning" or "assistant" into its lane, a
// tool-call piece with its envelope into the call's merged piece (a piece without a usable id is
// dropped), an attempt start starts a new attempt; anything else waits to be
// passed through.
void ingest_feed_record(StreamFeedHead& head, feed::FeedRecord record);

// Merges a later piece of a call the head already holds, whose record's envelope the head would drop (a
// call keeps the envelope of its first piece); false, with the piece left as it is, when the head holds
// no call of its id, so that the piece goes in as a whole record.
bool ingest_later_call_piece(StreamFeedHead& head, feed::ToolCallPieceDelta& piece);

// The frames to send now, in order: the pending abandon and attempt records, the reasoning and
// assistant frames, the changed tool-call faces, the pass-through records.
std::vector<StreamFeedFrame> take_frames(StreamFeedHead& head);
// The same after revealing both lanes completely; every lane with an envelope gives a frame.
std::vector<StreamFeedFrame> take_final_frames(StreamFeedHead& head);
// take_frames as fresh pieces arrive: a call's face is painted at once only when it has none yet;
// faces that grew are repainted by the next take_frames (so a long call's arguments, which every
// paint reads whole, are not read again for each piece).
std::vector<StreamFeedFrame> take_arrival_frames(StreamFeedHead& head);

// The head holds something to send.
bool feed_head_has_pending(const StreamFeedHead& head);
// What the relay does as fresh pieces arrive (the paced reveal of a lane's backlog and
// take_arrival_frames) has something to act on. A piece of a call whose face is painted already
// leaves it false: that face waits for the next tick, so such a piece needs no wake-up.
bool feed_head_has_arrival_work(const StreamFeedHead& head);

// Moves both lanes' revealed counts on by the typing pace over `elapsed`, or by the fast pace
// (2.2 times) that a closing feed uses.
void advance_reveal_paced(StreamFeedHead& head, std::chrono::nanoseconds elapsed);
void advance_reveal_fast(StreamFeedHead& head, std::chrono::nanoseconds elapsed);

// The "paint_face" records of the tool calls whose face changed, in order; notes each face as
// painted in this attempt and which file-edit call was painted last.
std::vector<Json> drain_tool_call_faces(StreamFeedHead& head);

}  // namespace quorvex::turn
