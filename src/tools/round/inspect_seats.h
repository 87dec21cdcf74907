#pragma once
// The seats of an inspect result: one entry of its "inspectSeats" array per inspected path, and the
// one-line note on a seat that the model reads.

#include <cstdint>
#include <optional>
#include <string>

#include "support/json.h"

namespace quorvex::tools {

struct InspectSeat {
  std::string path;    // normalised (normalize_rel_path)
  std::string status;  // "complete", "partial", "empty", "missing", "failed", "directory", ...
  std::optional<std::int64_t> appended_start;
  std::optional<std::int64_t> appended_end;
  std::optional<std::int64_t> total_lines;
  std::optional<std::int64_t> covered_end;
  bool operator==(const InspectSeat&) const = default;
};

// Reads "path", "status" and the four numbers (camelCase key, else snake_case); a number that is not an
// integer in the signed 64-bit range counts as absent.
InspectSeat read_inspect_seat(const Json& entry);

// "<path>: ..." by status ("(unknown path)" for a blank path): "empty", "failed", "partial" and "complete"
// with their appended lines, "missing", "directory"; any other status "<path>: <status>.".
std::string inspect_seat_status_line(const InspectSeat& seat);

}  // namespace quorvex::tools
