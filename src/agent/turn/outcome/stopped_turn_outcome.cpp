#include "agent/turn/outcome/stopped_turn_outcome.h"

#include "agent/current_versions/deposit_text.h"

namespace quorvex::turn {

HostTurnOutcome build_stopped_turn_outcome(std::string_view chat_id,
                                           const std::optional<std::string>& second_text,
                                           const std::optional<records::CurrentVersionsDeposit>& current_versions) {
  HostTurnOutcome outcome;
  outcome.kind = HostTurnOutcomeKind::StoppedByUser;
  outcome.chat_id = std::string(chat_id);
  outcome.second_text = second_text;
  outcome.error = std::string(kStoppedByYouError);
  if (current_versions) {
    outcome.current_versions_text = tools::render_current_versions_text(*current_versions).value_or(std::string());
    outcome.current_versions = *current_versions;
  }
  return outcome;
}

}  // namespace quorvex::turn
