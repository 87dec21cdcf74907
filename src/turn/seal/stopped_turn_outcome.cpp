#include "turn/seal/stopped_turn_outcome.h"

namespace quorvex::turn {

HostTurnOutcome build_stopped_turn_outcome(std::string_view chat_id,
                                           const std::optional<std::string>& second_text,
                                           const std::optional<Json>& current_versions,
                                           const CurrentVersionsRenderer& render) {
  HostTurnOutcome outcome;
  outcome.kind = HostTurnOutcomeKind::StoppedByUser;
  outcome.chat_id = std::string(chat_id);
  outcome.second_text = second_text;
  outcome.error = std::string(kStoppedByYouError);
  if (current_versions) {
    std::optional<std::string> text = render ? render(*current_versions) : std::nullopt;
    outcome.current_versions_text = text.value_or(std::string());
    outcome.current_versions = *current_versions;
  }
  return outcome;
}

}  // namespace quorvex::turn
