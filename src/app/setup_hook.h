#pragma once
// The setup hook: completes start-up once the event loop is ready.

#include "app/app_context.h"
#include "shell/app.h"
#include "support/result.h"

namespace quorvex::app {

// Runs on the main thread when the loop is ready: fills the process slots,
// hands the app to the chat lanes, registers the gateway and peer
// controllers, starts the peer server and the capture janitor, writes the
// command-line shims, ensures the install id, adds the updater plugin,
// records the main window, paints its background and sets the menu. Always
// succeeds: every failure inside is ignored, reported or fatal.
Status setup_desktop_app(shell::App& app, const app::AppContext& context);

}  // namespace quorvex::app
