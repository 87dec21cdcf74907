#pragma once
// Path lists cut out of other lists: by inspection status, by what was carried or seated, by what is
// listed elsewhere. Two comparisons occur: exact (byte for byte) and normalised (both sides through
// paths::rooted_path_form_or_empty first). Outputs keep the input order and the paths as given; duplicates stay. Where
// the input is a hash container its own order holds. The coding job's CURRENT VERSIONS handoff takes its
// carried, inspected and left-out paths here, the reseating after a tool round the paths a call still
// names, the paths a tool message still seats once some of its files are seated anew, and the wire cap
// the deposit's paths it keeps.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>


namespace quorvex::tools {

// One inspected path and the inspection's status text.
struct InspectionRecord {
  std::string path;
  std::string status;
};

// A path handed on to the CURRENT VERSIONS handoff, and why it could not be resolved or created.
struct CarryRecord {
  std::string path;
  std::optional<std::string> failure;
};

// The paths whose status is exactly "partial" or "complete".
std::vector<std::string> collect_inspected_paths(const std::vector<InspectionRecord>& records);
// The paths carried without a failure.
std::vector<std::string> collect_carried_paths(const std::vector<CarryRecord>& records);
// (path, failure text) of the carried records that failed, in order.
std::vector<std::pair<std::string, std::string>> failed_handoff_paths(const std::vector<CarryRecord>& records);
// The paths of the first list that the second does not hold (exact).
std::vector<std::string> collect_paths_not_in(const std::vector<std::string>& paths,
                                              const std::vector<std::string>& others);
// The paths whose normal form the set does not hold; each kept as given.
std::vector<std::string> collect_unseated_paths(const std::vector<std::string>& paths,
                                                const std::unordered_set<std::string>& seated);
// The paths not dropped (exact).
std::vector<std::string> collect_retained_version_paths(const std::vector<std::string>& paths,
                                                        const std::unordered_set<std::string>& dropped);
// The keys not excluded (exact), in the map's order; the texts are let go of.
std::vector<std::string> collect_unexcluded_keys(std::map<std::string, std::string> texts,
                                                 const std::unordered_set<std::string>& excluded);

}  // namespace quorvex::tools
