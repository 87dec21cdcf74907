#pragma once
// The house tools seated for host turns (whiteboard, snippets, browser);
// nothing is seated until the window sets it. A poisoned lock makes seating
// and reading silent no-ops.

#include <optional>

#include "support/named_mutex.h"

namespace quorvex::tools {

struct HouseToolSeating {
  bool whiteboard = false;
  bool snippets = false;
  bool browser = false;
};

struct HouseToolSeatingHost {
  NamedMutex<std::optional<HouseToolSeating>> seating{"house tool seating lock"};
};

}  // namespace quorvex::tools
