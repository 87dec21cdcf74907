#pragma once
// The payload of the terminal boundary and completion events, and the record
// of a runtime version offered for a project.

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::system {

struct TerminalEventRecord {
  std::string session_id;
  std::string receipt;  // the packet's "text" member
  Json boundary;        // the packet's "boundary" member, null when absent
  std::string packet;   // the terminal result JSON text as received
};
void to_json(OrderedJson& out, const TerminalEventRecord& record);  // sessionId, receipt, boundary, packet

// A packet that is not JSON gives an empty receipt and a null boundary.
TerminalEventRecord split_text_and_boundary(std::string_view session_id, std::string_view packet);

struct VersionCandidate {
  std::string name;
  std::string version;
  std::string path;
  bool is_default = false;
  bool in_declared_range = false;
  bool nearest = false;
  bool operator==(const VersionCandidate&) const = default;
};

// None for a blank or missing name; texts trimmed; flags true only for JSON true.
std::optional<VersionCandidate> parse_version_candidate(const Json& value);
// {"name", "version", "path", "default", "inDeclaredRange", "nearest"}
OrderedJson version_candidate_to_json(const VersionCandidate& candidate);

}  // namespace quorvex::system
