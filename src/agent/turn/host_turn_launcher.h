#pragma once
// Where prepared host chat turns go once their start command has answered: the turn loop installs
// the launch that runs them. Until one is installed, the latest prepared start of each chat is kept
// for it to take.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "support/named_mutex.h"
#include "agent/turn/host_chat_turn_start.h"

namespace quorvex::turn {

using HostTurnLaunch = std::function<void(HostChatTurnStart start)>;

class HostTurnLauncher {
 public:
  // Installs the launch; starts kept meanwhile stay kept until taken.
  void install(HostTurnLaunch launch);
  // Runs the installed launch with the start, or keeps it (replacing the chat's earlier one).
  void launch(HostChatTurnStart start);
  // The kept start of the chat, taken out; none when there is none.
  std::optional<HostChatTurnStart> take_kept(const std::string& chat_id);

 private:
  NamedMutex<HostTurnLaunch> launch_{"host turn launcher lock"};
  NamedMutex<std::map<std::string, HostChatTurnStart>> kept_{"host turn kept starts lock"};
};

}  // namespace quorvex::turn
