#pragma once
// The file seats of a tool round: which results ask for file bodies ("inspectPaths" of terminal and
// mutation results, and every inspect result), the seats and deferred CURRENT VERSIONS blocks written back
// into each asking result, the preparation of a block before it reaches the model (content fingerprint,
// giant base64 elided, bodies over 8000 lines cut with a notice), and a result's path-to-fingerprint map.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/json.h"
#include "agent/core/round/file_seat.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {

inline constexpr std::int64_t kSeatBlockMaxLines = 8000;

// What one inspection of a round's paths gave: all blocks read, and one seat per inspected path.
struct InspectOutcome {
  std::vector<records::SealedBlock> blocks;
  std::vector<InspectSeat> seats;
};

// The texts of a result's "inspectPaths" as written: its answer's SeatPaths when it keeps them, else the
// texts of the list (none without one).
std::vector<std::string> inspect_path_texts(const ToolResult& result);

// True for a "terminal" or "mutation" result (wire kind exact) naming a non-blank string in
// "inspectPaths", and for every "inspect" result.
bool result_wants_inspect_seats(const ToolResult& result);

// A seat as an asking result reports it (kept in its seats, ToolResult::seats).
using SeatReport = ResultSeat;

// The report of a seat: path (normalised), status, hasBlocks, the four numbers and, when the first block
// carries one, its trimmed content fingerprint.
SeatReport report_inspect_seat(const InspectSeat& seat);
// The report of a path whose inspection failed: {path, status "failed", hasBlocks false}.
SeatReport report_failed_seat(const std::string& path);
// The reports of several seats, and of several failed paths, in order.
std::vector<SeatReport> report_inspect_seats(const std::vector<InspectSeat>& seats);
std::vector<SeatReport> report_failed_seats(const std::vector<std::string>& paths);

// The seat as the result's "inspectSeats" lists it (write_result_seat).
Json write_seat_report(const SeatReport& report);

// Gives each asking result of a round its own seats (always; a failed seat names its call's error as
// its reason) and its own deferred blocks (when any; style sheets first, largest first): its `seats`.
void annotate_inspect_results(std::vector<ToolResult>& results, const std::vector<SeatReport>& seats,
                              const std::vector<records::SealedBlock>& deferred);

// The inspect paths of a round: the trimmed non-blank "inspectPaths" strings of its asking results, in
// order, each text once (not normalised).
std::vector<std::string> collect_round_inspect_paths(std::span<const ToolResult> results);

// The inspect paths followed by each changed path not already among them (exact text).
std::vector<std::string> inspect_request_paths(const std::vector<std::string>& inspect_paths,
                                               const std::vector<std::string>& changed_paths);

// After a successful inspection: prepares every block of the outcome (in place), and, when there are inspect
// paths, writes the seats and the deferred blocks (those of an inspect path that no mutation changed) into
// the asking results. The caller keeps the deposit and the write confirmations with the prepared blocks.
void seat_inspect_outcome(std::vector<ToolResult>& results, InspectOutcome& outcome,
                          const std::vector<std::string>& inspect_paths, const std::vector<std::string>& changed_paths);

// After a failed inspection: every asking result gets a "failed" seat for each of its inspect paths.
void seat_failed_inspection(std::vector<ToolResult>& results, const std::vector<std::string>& inspect_paths);

// Prepares a block whose body is not empty: a content fingerprint unless a well-formed one (holding ":") is
// there, giant base64 elided, and a body over 8000 lines cut to its first 8000 with a notice that tells how to
// read the rest (its range then the lines shown, of how many the file holds).
void prepare_seat_block(records::SealedBlock& block);

// The map from each block's source path to its trimmed fingerprint over its deferred blocks
// (result_deferred_blocks), then its hand-off's blocks (result_handoff_blocks), then its written files' blocks
// (result_file_blocks; a later
// block wins); none when empty.
std::optional<Json> collect_block_fingerprints(const ToolResult& result);

}  // namespace quorvex::tools::wire
