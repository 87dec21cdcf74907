#pragma once
// Lists for the toolchain checks and the CURRENT VERSIONS notes: the runtime version candidates of a
// toolchain entry's "binaries", their JSON forms, and the one-line note of each inspected file.

#include <string>
#include <vector>

#include "support/json.h"
#include "system/terminal_event_record.h"
#include "tools/wire/inspect_seats.h"

namespace quorvex::tools {

// The candidate parse_version_candidate reads from each element; rejected elements skipped. A value that
// is not an array has no elements.
std::vector<system::VersionCandidate> read_version_candidates(const Json& binaries);
// Each candidate as version_candidate_to_json writes it (name, version, path, default, inDeclaredRange,
// nearest), in order.
std::vector<OrderedJson> version_candidates_json(const std::vector<system::VersionCandidate>& candidates);
// The note inspect_seat_status_line gives each result's seat (its path normalised), in order.
std::vector<std::string> inspect_status_lines(const std::vector<wire::InspectSeat>& seats);

}  // namespace quorvex::tools
