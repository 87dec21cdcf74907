#pragma once
// Painting faces of tool calls while the model is still writing them: the part of a stream feed
// head that remembers each streamed call and the face last sent for it.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/description.h"
#include "records/loose_readers.h"
#include "records/whole_number.h"
#include "agent/turn/faces/tool_call_face.h"

namespace quorvex::turn {

// A feed record of a streamed call: the members beside its delta that say whom it belongs to, each
// as the turn's stream wrote it (one the stream left out is left out again when the record is
// written), and its delta. Read loosely: a member of another kind than its own reads as absent.
template <class Delta>
struct StreamedCallRecord {
  std::optional<std::string> job_id;
  std::optional<std::string> thread_id;
  std::optional<std::string> chat_id;
  std::optional<std::string> session_id;
  std::optional<std::string> turn_id;
  std::optional<std::int64_t> wake_index;
  std::optional<std::string> assistant_live_id;
  std::optional<std::string> mode;
  std::optional<bool> via_roduzazed;
  std::optional<std::string> window_label;
  Delta delta;
};

template <class Delta>
const records::RecordDescription<StreamedCallRecord<Delta>>& describe(records::Tag<StreamedCallRecord<Delta>>) {
  using R = StreamedCallRecord<Delta>;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StreamedCallRecord")
          .field("jobId", &R::job_id, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("threadId", &R::thread_id, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("chatId", &R::chat_id, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("sessionId", &R::session_id, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("turnId", &R::turn_id, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("wakeIndex", &R::wake_index, Presence::kDefaulted, records::read_whole_number_or_none)
          .omit_when_absent()
          .field("assistantLiveId", &R::assistant_live_id, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("mode", &R::mode, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("delta", &R::delta, Presence::kDefaulted, records::read_record_when_object<Delta>)
          .field("viaRoduzazed", &R::via_roduzazed, Presence::kDefaulted, records::read_flag_when_flag)
          .omit_when_absent()
          .field("windowLabel", &R::window_label, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent();
  return description;
}

// The delta of a "tool_call_delta" piece, each member when it is of its kind: the call id and name as
// written, the texts of "arguments" and "args" and the stream index. Of a call it holds the first
// piece's id and the pieces merged (ingest_tool_call_delta).
struct ToolCallPiece {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> arguments;
  std::optional<std::string> args;
  std::optional<std::int64_t> index;
};
const records::RecordDescription<ToolCallPiece>& describe(records::Tag<ToolCallPiece>);

using ToolCallPieceRecord = StreamedCallRecord<ToolCallPiece>;

// A tool call as its pieces have built it so far.
struct StreamedToolCall {
  std::string id;              // trimmed, never blank
  ToolCallPieceRecord record;  // its first piece's record, the later pieces merged into its delta
};

// The delta of a painted face's record: the call's first id and its merged name and stream index, and
// the face.
struct PaintFaceDelta {
  std::string kind = "paint_face";
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::int64_t> index;
  ToolCallFace face;
};
const records::RecordDescription<PaintFaceDelta>& describe(records::Tag<PaintFaceDelta>);

struct FacePaintState {
  std::vector<std::string> pending_call_ids;  // each id once, in order of first piece
  std::unordered_map<std::string, StreamedToolCall> calls_by_id;
  std::unordered_map<std::string, std::string> signatures_by_face_id;  // of the face last returned
  // The calls with pieces merged since their faces were last painted: a call's faces follow from the
  // call alone, so one that gained nothing paints the faces already sent and is not painted again.
  std::unordered_set<std::string> changed_call_ids;
  bool tool_call_changes = false;  // set by the head on a merge, cleared by the painter
};

// Marks the call as one that gained a piece: its faces are painted at the next paint.
void note_tool_call_change(FacePaintState& state, const std::string& call_id);

// Adds a later piece of a streamed call's arguments to what is held: appended to a stored text, else
// stored as it is.
void merge_call_piece(std::optional<std::string>& stored, std::string piece);

// A "paint_face" feed record and the face it carries.
struct PaintedFaceRecord {
  std::string face_id;
  std::string tool_name;
  StreamedCallRecord<PaintFaceDelta> record;
};

// The "paint_face" feed records of every pending call whose face changed since it was last
// returned, in order. Clears the changes flag.
std::vector<PaintedFaceRecord> paint_pending_tool_faces(FacePaintState& state);

}  // namespace quorvex::turn
