#pragma once
// List steps of the face painter: one event per painted face, and the ids of a face's pieces.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::feed {

// One copy of the tool-call event per face. Where the copy's "delta" is an object it becomes
// {"kind": "paint_face", "face": <face>, ...} without "arguments" and "args"; a copy without an
// object "delta" is passed on unchanged and its face dropped.
std::vector<Json> face_events(const std::vector<Json>& faces, const Json& tool_call_event);

// Gives each piece (an object) its "id": for a split face the base id, ":p" and a counter that
// is raised by one before each piece (so with a start of 0 the first piece gets ":p1"); for a
// face that is not split, the base id itself.
std::vector<Json> face_piece_ids(std::vector<Json> pieces, std::string_view base_id, bool split,
                                 unsigned counter_start);

}  // namespace quorvex::feed
