#pragma once
// How the phone's chat turns reach the application's turn services: the application registers
// this record as managed state, and host_chat_turn_start starts its turns among the services it
// holds (the same ones the window's turns run among).

#include "agent/loop/state/host_turn_services.h"

namespace quorvex::gateway::remote {

struct RemoteTurnServices {
  host_turn::HostTurnServices services;
};

}  // namespace quorvex::gateway::remote
