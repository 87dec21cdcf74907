#pragma once
// The LLM settings seated for host turns that bring none of their own (turns started by peers, the
// command line or the remote gateway use what the window seated); empty until the window sets
// runnable settings. Held normalised. A poisoned lock reads as an empty seat and takes nothing.

#include <optional>

#include "records/host_turn_records.h"
#include "support/named_mutex.h"

namespace quorvex::turn {

struct HostProviderSeat {
  NamedMutex<std::optional<records::HostTurnLlmOverlay>> overlay{"host provider seat lock"};
};

}  // namespace quorvex::turn
