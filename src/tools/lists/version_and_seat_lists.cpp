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

std::vector<std::string> inspect_status_lines(const std::vector<wire::InspectSeat>& seats) {
  std::vector<std::string> out;
  out.reserve(seats.size());
  for (wire::InspectSeat seat : seats) {
    seat.path = normalize_rel_path(seat.path);
    out.push_back(inspect_seat_status_line(seat));
  }
  return out;
}

}  // namespace quorvex::tools
