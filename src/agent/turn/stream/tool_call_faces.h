#pragma once
// The tool calls of a streamed reply inside a stream feed head: their pieces merged by call id,
// in the order of their first piece, and the faces painted from them.

#include "agent/turn/faces/face_paint_state.h"

namespace quorvex::turn {

// Takes one "tool_call_delta" feed record: a record whose trimmed delta id is missing or blank is
// dropped; otherwise the changes flag is set and the piece starts the call (a new id, the record
// kept as the envelope of its faces) or is merged into it: a non-blank name replaces the stored one
// (trimmed), the texts of "arguments" and "args" are appended, an index replaces.
void ingest_tool_call_delta(FacePaintState& faces, ToolCallPieceRecord record);

}  // namespace quorvex::turn
