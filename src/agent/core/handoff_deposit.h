#pragma once
// The CURRENT VERSIONS blocks a hand-off carries into a coding thread: the inspections of the files it hands
// the coding agent, in the order the inspection gave them. The hand-off's answer to a peer that drives the
// job carries them as its member, and a tool result read in with that member holds them the same way
// (ToolResult::handoff):
//
//   "depositBlocks": [block, ...]

#include <optional>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

inline constexpr const char* kHandoffDepositKey = "depositBlocks";

struct HandoffDeposit {
  std::vector<Json> blocks;
  bool operator==(const HandoffDeposit&) const = default;
};

// The blocks as the member holds them: a list, empty when the hand-off carried nothing.
Json handoff_deposit_list(const HandoffDeposit& deposit);

// Writes the deposit into an object as its member.
void write_handoff_deposit(const HandoffDeposit& deposit, Json& object);

// The deposit a result read in from JSON holds, taken out of its members when its member is a list (empty or
// not); none otherwise. A member that is no list says nothing to any reader and stays among the members, as it
// came.
std::optional<HandoffDeposit> take_handoff_deposit(Json& members);

}  // namespace quorvex::tools
