#pragma once
// What one coding turn the Roduzazed drove gave back to its coding send.

#include <optional>
#include <string>

#include "orchestrator/records/turn_receipt.h"
#include "support/json.h"

namespace quorvex::orchestrator {

struct CodingTurnOutcome {
  TurnReceipt receipt;
  std::string reply;                                  // the coding agent's answer
  std::optional<std::string> error;                   // why the turn failed, when it says
  bool failed = false;
  std::optional<std::string> current_versions_content;  // the CURRENT VERSIONS text the turn carried
  std::optional<Json> current_versions_deposit;         // and its deposit
};

}  // namespace quorvex::orchestrator
