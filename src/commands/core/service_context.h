#pragma once
// The services' collaborators as the commands take them from the application's managed state.
// Start-up registers every one of them; a missing one is the state registry's fatal error.

#include "brain/history_stores.h"
#include "desk/desk_context.h"
#include "lanes/chat_lane_host.h"
#include "ports/app_paths.h"
#include "ports/app_settings.h"
#include "ports/dialogs.h"
#include "ports/event_sink.h"
#include "shell/app.h"

namespace quorvex::commands {

desk::DeskContext desk_context(shell::App& app);
lanes::ChatLaneHost& lane_host(shell::App& app);
ports::EventSink& event_sink(shell::App& app);
ports::Dialogs& dialogs(shell::App& app);
const ports::AppPaths& app_paths(shell::App& app);
const ports::AppSettings& app_settings(shell::App& app);
brain::HistoryStores& history_stores(shell::App& app);

}  // namespace quorvex::commands
