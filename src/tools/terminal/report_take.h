#pragma once
// Taking a session's report out of its slot, so the next waiter waits for a new one.

#include <optional>
#include <string>

#include "terminal/terminal_session.h"

namespace quorvex::tools {

inline std::optional<std::string> take_report(terminal::ReportSlot& slot) {
  auto report = slot.value();
  if (report) slot.clear();
  return report;
}

}  // namespace quorvex::tools
