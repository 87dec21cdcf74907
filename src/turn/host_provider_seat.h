#pragma once
// The LLM settings seated for host turns; empty until the window sets them.
// Held as the overlay's JSON until the provider settings records exist.

#include <optional>

#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::turn {

struct HostProviderSeat {
  NamedMutex<std::optional<Json>> overlay{"host provider seat lock"};
};

}  // namespace quorvex::turn
