#pragma once
// The outcome of a turn the user stopped.

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/turn/outcome/host_turn_outcome.h"

namespace quorvex::turn {

inline constexpr std::string_view kStoppedByYouError = "Stopped by you.";

// Kind StoppedByUser, the chat id, the second text as given, the error "Stopped by you.", and with a
// CURRENT VERSIONS deposit a copy of it and its rendered text (empty when it renders to nothing); no
// usage.
HostTurnOutcome build_stopped_turn_outcome(std::string_view chat_id,
                                           const std::optional<std::string>& second_text,
                                           const std::optional<records::CurrentVersionsDeposit>& current_versions);

}  // namespace quorvex::turn
