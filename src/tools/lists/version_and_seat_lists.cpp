#include "tools/lists/version_and_seat_lists.h"

#include "tools/round/inspect_seats.h"
#include "tools/tool_wire_text.h"

namespace quorvex::tools {

std::vector<system::VersionCandidate> read_version_candidates(const Json& binaries) {
  std::vector<system::VersionCandidate> out;
  if (!binaries.is_array()) return out;
  for (const Json& each : binaries) {
    if (auto candidate = system::parse_version_candidate(each)) out.push_back(std::move(*candidate));
  }
  return out;
}

std::vector<OrderedJson> version_candidates_json(const std::vector<system::VersionCandidate>& candidates) {
  std::vector<OrderedJson> out;
  out.reserve(candidates.size());
  for (const system::VersionCandidate& candidate : candidates) {
    out.push_back(system::version_candidate_to_json(candidate));
  }
  return out;
}

std::vector<std::string> inspect_status_lines(const std::vector<InspectedFileResult>& results) {
  std::vector<std::string> out;
  out.reserve(results.size());
  for (const InspectedFileResult& result : results) {
    InspectSeat seat;
    seat.path = normalize_rel_path(result.path);
    seat.status = result.status;
    seat.appended_start = result.appended_start;
    seat.appended_end = result.appended_end;
    seat.total_lines = result.total_lines;
    seat.covered_end = result.covered_end;
    out.push_back(inspect_seat_status_line(seat));
  }
  return out;
}

}  // namespace quorvex::tools
