#include "agent/turn/host_turn_launcher.h"

#include <utility>

namespace quorvex::turn {

void HostTurnLauncher::install(HostTurnLaunch launch) {
  auto held = launch_.lock();
  if (!held.ok()) return;
  **held = std::move(launch);
}

void HostTurnLauncher::launch(HostChatTurnStart start) {
  HostTurnLaunch launch;
  if (auto held = launch_.lock(); held.ok()) launch = **held;
  if (launch) {
    launch(std::move(start));
    return;
  }
  auto kept = kept_.lock();
  if (!kept.ok()) return;
  std::string chat_id = start.chat_id;
  (*kept)->insert_or_assign(std::move(chat_id), std::move(start));
}

std::optional<HostChatTurnStart> HostTurnLauncher::take_kept(const std::string& chat_id) {
  auto kept = kept_.lock();
  if (!kept.ok()) return std::nullopt;
  auto found = (*kept)->find(chat_id);
  if (found == (*kept)->end()) return std::nullopt;
  std::optional<HostChatTurnStart> start(std::move(found->second));
  (*kept)->erase(found);
  return start;
}

}  // namespace quorvex::turn
