#pragma once
// The seats of an inspect result read back: one entry of its "inspectSeats" array per inspected path, and
// the one-line note on a seat that the model reads.

#include <string>

#include "support/json.h"
#include "tools/wire/inspect_seats.h"

namespace quorvex::tools {

// Reads "path", "status" and the four numbers (camelCase key, else snake_case); a number that is not an
// integer in the signed 64-bit range counts as absent. The seat has no blocks.
wire::InspectSeat read_inspect_seat(const Json& entry);

// "<path>: ..." by status ("(unknown path)" for a blank path): "empty", "failed", "partial" and "complete"
// with their appended lines, "missing", "directory"; any other status "<path>: <status>.".
std::string inspect_seat_status_line(const wire::InspectSeat& seat);

}  // namespace quorvex::tools
