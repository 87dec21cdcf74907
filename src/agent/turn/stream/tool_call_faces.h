#pragma once
// The tool calls of a streamed reply inside a stream feed head: their pieces merged by call id,
// in the order of their first piece, and the faces painted from them.

#include "agent/turn/faces/face_paint_state.h"

namespace quorvex::turn {

// Takes one tool-call piece and the envelope it came in: a piece whose trimmed id is blank is dropped;
// otherwise the changes flag is set and the piece starts the call (a new id, the envelope kept as the
// envelope of its faces) or is merged into it (merge_call_piece).
void ingest_tool_call_delta(FacePaintState& faces, feed::FeedEnvelope envelope, feed::ToolCallPieceDelta piece);

}  // namespace quorvex::turn
