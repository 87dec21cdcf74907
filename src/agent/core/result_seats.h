#pragma once
// The seats a tool round gives a result that asks for file bodies (a read, an edit or a run naming the
// paths it wants shown): one report per path it names, saying how far CURRENT VERSIONS now holds the file,
// and the result's own CURRENT VERSIONS blocks held back for the deposit. The round keeps them on the
// result (ToolResult::seats); where the result leaves the turn they are its members:
//
//   "inspectSeats": [{"path", "status", "hasBlocks", "appendedStart", "appendedEnd", "totalLines",
//                     "coveredEnd", "contentFingerprint", "reason"}, ...]
//   "deferredDepositBlocks": [block, ...]   (only when there is one)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/current_versions_deposit.h"
#include "support/json.h"

namespace quorvex::tools {

// The paths a result asks the round to seat, as it wrote them ("inspectPaths"): a view of the typed
// answer of a result that asks (a read, an edit naming the files its failures left).
struct SeatPaths {
  std::vector<std::string> paths;
  bool operator==(const SeatPaths&) const = default;
};

// The view a result read in from JSON gives of its members: the texts of its "inspectPaths" when a list,
// as written (an item of another JSON type left out).
SeatPaths read_seat_paths(const Json& members);

// One path's seat as the result reports it.
struct ResultSeat {
  std::string path;  // normalised
  std::string status;
  bool has_blocks = false;
  bool reports_lines = true;  // the four numbers are written (null when unknown); a failed seat has none
  std::optional<std::int64_t> appended_start;
  std::optional<std::int64_t> appended_end;
  std::optional<std::int64_t> total_lines;
  std::optional<std::int64_t> covered_end;
  std::string content_fingerprint;  // written when not empty
  std::string reason;               // why a failed seat failed, as its call named it; written when not empty
  // A seat read in of another shape than write_result_seat writes (a path a terminal run names, a count
  // written as a fraction or under its snake-case key, a member of its own): the fields above are what its
  // readers read of it (a text or empty, the flag when true, an integer in the signed 64-bit range or none,
  // the camel-case key before the snake-case one; all empty for an entry that is no object), and this the
  // entry as it came, written back in its place. None for every seat a round gives.
  std::optional<Json> as_written;
  bool is_report = true;   // the entry is an object (false for a path a run names, a null: no seat report)
  bool names_path = true;  // its "path" is a text (false only for a seat read in whose path is none)
  bool operator==(const ResultSeat&) const = default;
};

// Every seat the round gave one result and its deferred blocks (style sheets first, largest first); or, for a
// result read in from JSON, its "inspectSeats" and "deferredDepositBlocks" lists as they came (each block
// read as read_deposit_block reads it), either of them alone and either empty.
struct ResultSeats {
  std::vector<ResultSeat> seats;
  std::vector<records::DepositBlock> deferred_blocks;
  bool lists_seats = true;              // "inspectSeats" is written; false for blocks read in alone
  bool lists_empty_blocks = false;      // "deferredDepositBlocks" is written when empty, as it was read in
  bool operator==(const ResultSeats&) const = default;
};

// The seats of a result that names, in place of seat reports, the paths it wants seated (a terminal run's
// "inspectSeats" before the round seats them): each path a seat that is no report, written back as its text,
// as a result read in with them holds them.
ResultSeats asked_path_seats(const std::vector<std::string>& paths);

// {"path", "status", "hasBlocks"}, then (unless failed) "appendedStart", "appendedEnd", "totalLines" and
// "coveredEnd" (null when unknown), then "contentFingerprint" and "reason" when there are; a seat read in of
// another shape, as it came.
Json write_result_seat(const ResultSeat& seat);

// Writes the seats into a result's object: "inspectSeats" unless read in with blocks alone,
// "deferredDepositBlocks" when any (or when read in empty).
void write_result_seats(const ResultSeats& seats, Json& object);

// The seats a result read in from JSON holds, taken out of its members: "inspectSeats" and
// "deferredDepositBlocks", each when a list (empty or not), each entry of the first a seat (as it came when
// write_result_seat would not write it back the same); none when neither is a list. A member that is no list
// says nothing to any reader and stays among the members, as it came.
std::optional<ResultSeats> take_result_seats(Json& members);

}  // namespace quorvex::tools
