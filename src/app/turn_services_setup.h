#pragma once
// The services every chat turn runs among, built once when the app is wired, after the state they
// reach is registered: the agent tools' host, the brain stores, the call tasks, the route of the
// turn's events, the topic-title host and the provider limits the settings name, read here once (the
// settings come from the start environment and stay as they are while the app runs). The window's
// doors, the phone's and the orchestrator get this value; the starter adds this machine's facts to
// each turn.

#include "agent/loop/state/host_turn_services.h"
#include "ports/app_settings.h"
#include "shell/app.h"

namespace quorvex::app {

host_turn::HostTurnServices app_turn_services(shell::App& app, const ports::AppSettings& settings);

}  // namespace quorvex::app
