#pragma once
// What the desk operations work with: the chat lanes, the desktop registry,
// the routing of turns to windows, the open brain stores, and the ports through which they announce
// changes and ask the user for folders. The front doors build one from the
// application's managed state.

#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "ports/dialogs.h"
#include "ports/event_sink.h"
#include "registry/app_registry.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::desk {

struct DeskContext {
  lanes::ChatLaneHost& lanes;
  registry::AppRegistry& registry;
  turn::HostTurnDispatch& dispatch;
  ports::EventSink& events;
  ports::Dialogs& dialogs;
  brain::HistoryStores& history;  // the open workspace brain stores
};

}  // namespace quorvex::desk
