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
  bool operator==(const ResultSeat&) const = default;
};

// Every seat the round gave one result and its deferred blocks (style sheets first, largest first).
struct ResultSeats {
  std::vector<ResultSeat> seats;
  std::vector<Json> deferred_blocks;
  bool operator==(const ResultSeats&) const = default;
};

// {"path", "status", "hasBlocks"}, then (unless failed) "appendedStart", "appendedEnd", "totalLines" and
// "coveredEnd" (null when unknown), then "contentFingerprint" and "reason" when there are.
Json write_result_seat(const ResultSeat& seat);

// Writes the seats into a result's object: "inspectSeats" always, "deferredDepositBlocks" when any.
void write_result_seats(const ResultSeats& seats, Json& object);

// The seats a result read in from JSON holds, taken out of its members, when they are what
// write_result_seats writes of them: "inspectSeats" a list of one or more seat objects as write_result_seat
// writes them (texts, a flag, integers in the signed 64-bit range or null, no other member), with
// "deferredDepositBlocks" absent or a list of one or more. Anything else (no seats, a list of paths, an
// empty list, blocks alone or an empty list of them) stays among the members and gives none.
std::optional<ResultSeats> take_result_seats(Json& members);

}  // namespace quorvex::tools
