#pragma once
// What one coding turn the Roduzazed drove gave back to its coding send.

#include <optional>
#include <string>

#include "orchestrator/records/turn_receipt.h"
#include "records/current_versions_deposit.h"
#include "support/json.h"

namespace quorvex::orchestrator {

enum class CodingTurnStatus { kOk, kFailed, kCancelled };

struct CodingTurnOutcome {
  CodingTurnStatus status = CodingTurnStatus::kOk;
  std::optional<std::string> turn_id;
  std::optional<std::string> error;                   // why the turn failed, when it says
  TurnReceipt receipt;                                // carries the turn's usage
  std::string reply;                                  // the coding agent's answer
  std::string thread_id;                              // the coding thread the turn ran on
  std::optional<std::string> current_versions_content;  // the CURRENT VERSIONS text the turn carried
  std::optional<records::CurrentVersionsDeposit> current_versions_deposit;  // and its deposit
  bool tree_stood = true;  // no round of the turn may have changed the folder

  bool failed() const { return status == CodingTurnStatus::kFailed; }
};

}  // namespace quorvex::orchestrator
