#pragma once
// How the phone's chat turns reach the application's turn services: the application registers
// this record as managed state, and host_chat_turn_start starts its turns among the services it
// gives (the same ones the window's turns run among).

#include <utility>

#include "agent/start/turn_starter.h"

namespace quorvex::gateway::remote {

struct RemoteTurnServices {
  start::TurnServicesOf services_of;
};

}  // namespace quorvex::gateway::remote
