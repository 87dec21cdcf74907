#pragma once
// How a host turn ended, as its starter gets it back: completed, failed or stopped, with the closing
// text, the turn receipt (written paths, verification receipts, usage, step budget) and the CURRENT
// VERSIONS the turn leaves behind.

#include <optional>
#include <string>

#include "agent/loop/end/sealed_turn_receipt.h"
#include "records/current_versions_deposit.h"

namespace quorvex::host_turn {

enum class TurnStatus { Completed, Failed, Stopped };

struct TurnOutcome {
  TurnStatus status = TurnStatus::Completed;
  std::optional<SealedTurnReceipt> turn_receipt;  // none for failed and stopped turns
  std::string assistant_text;
  std::string thread_id;
  std::optional<std::string> turn_id;  // none when the turn never got one
  std::optional<std::string> error;    // "Stopped by you." for a stopped turn
  std::optional<std::string> current_versions_content;
  std::optional<records::CurrentVersionsDeposit> current_versions;
  // Every tool round of the turn only read the workspace, searched it or the web, or asked the person
  // (round_leaves_tree): the turn left the folders' trees as they were.
  bool tree_stood = true;
};

}  // namespace quorvex::host_turn
