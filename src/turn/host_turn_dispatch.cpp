#include "turn/host_turn_dispatch.h"

#include "support/text.h"

namespace quorvex::turn {

void bind_thread_window(const HostTurnDispatch& dispatch, std::string_view thread_id, std::string_view label) {
  const std::string thread = trimmed(thread_id);
  const std::string window = trimmed(label);
  if (thread.empty() || window.empty()) return;
  auto windows = dispatch.inner().thread_windows.lock();
  if (!windows.ok()) return;
  (**windows)[thread] = window;
}

std::shared_ptr<HostTurnDispatchInner> new_host_turn_dispatch() {
  return std::make_shared<HostTurnDispatchInner>();
}

}  // namespace quorvex::turn
