#pragma once
// One inspected path as CURRENT VERSIONS sealing reports it: which lines went into the deposit, the file's
// line count, how far the deposit now covers it, its status and the blocks sealed for it. Tool results
// carry seats as the objects of their "inspectSeats" list; the model reads one status line per seat.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/result_seats.h"
#include "records/current_versions_deposit.h"
#include "support/json.h"

namespace quorvex::tools::wire {

struct InspectSeat {
  std::optional<std::int64_t> appended_start;  // first line appended to CURRENT VERSIONS
  std::optional<std::int64_t> appended_end;    // last line appended
  std::optional<std::int64_t> total_lines;     // the file's line count
  std::optional<std::int64_t> covered_end;     // highest line now covered
  std::string path;                            // normalised; empty when unknown
  std::string status;                          // "complete", "partial", "missing", "empty", "directory", "oversized"...
  std::string reason;                          // why a failed seat failed, as its call named it; may be empty
  std::vector<records::SealedBlock> blocks;    // the blocks sealed for the path (never read from JSON)
  bool operator==(const InspectSeat&) const = default;
};

// Reads "path" (normalised), "status" and the four numbers (camelCase key, else snake_case); a number that
// is not an integer in the signed 64-bit range counts as absent. No blocks.
InspectSeat read_inspect_seat(const Json& entry);

// The seat a result's seat report stands for: what read_inspect_seat reads of its written form.
InspectSeat inspect_seat_of(const ResultSeat& seat);

// "<path>: ..." by status ("(unknown path)" for an empty path): "empty", "failed", "partial" and "complete"
// with their appended lines, "missing", "directory", "oversized" (a file too large to seat, to be read in
// pages with the terminal); any other status (and "partial" without both appended numbers)
// "<path>: <status>.". Statuses are compared exactly.
std::string inspect_seat_status_line(const InspectSeat& seat);

}  // namespace quorvex::tools::wire
