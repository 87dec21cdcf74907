#pragma once
// How a host turn ended, as the turn loop hands it back: the kind of ending, the chat, the error and
// the CURRENT VERSIONS the turn leaves behind. The turn loop adds its own lists beside these members.

#include <optional>
#include <string>

#include "llm/llm_usage.h"
#include "records/current_versions_deposit.h"
#include "support/json.h"

namespace quorvex::turn {

enum class HostTurnOutcomeKind {
  Completed,
  StoppedByUser,
};

struct HostTurnOutcome {
  HostTurnOutcomeKind kind = HostTurnOutcomeKind::Completed;
  std::string chat_id;
  std::optional<std::string> second_text;  // what the caller of the stopped-turn builder passes
  std::optional<std::string> error;
  std::optional<std::string> current_versions_text;
  std::optional<records::CurrentVersionsDeposit> current_versions;
  std::optional<llm::LlmUsage> usage;
};

}  // namespace quorvex::turn
