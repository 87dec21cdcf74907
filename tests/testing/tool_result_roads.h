#pragma once
// A tool result's two roads into the turn's readers: as it comes in through a door (read in from JSON, so it
// keeps the answer its tool reads from the members) and as a result built with the same members that keeps
// no answer (its readers read the members themselves); both hold the seats and write confirmation among the
// members as records, as the round holds them.

#include <string>
#include <utility>

#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::testing {

struct ToolResultRoads {
  tools::ToolResult read_in;
  tools::ToolResult members_only;
};

inline ToolResultRoads tool_result_roads(const std::string& name, const std::string& wire_kind, Json members) {
  Json object = members;
  object["id"] = "c1";
  object["name"] = name;
  object["wireKind"] = wire_kind;
  object["emittedArguments"] = Json::object();
  ToolResultRoads roads{tools::tool_result_from_json(std::move(object)), tools::ToolResult{}};
  roads.members_only.id = "c1";
  roads.members_only.name = name;
  roads.members_only.wire_kind = wire_kind;
  roads.members_only.emitted_arguments = Json::object();
  roads.members_only.body = std::move(members);
  roads.members_only.seats = tools::take_result_seats(roads.members_only.body);
  roads.members_only.confirmation = tools::take_write_confirmation(roads.members_only.body);
  return roads;
}

}  // namespace quorvex::testing
