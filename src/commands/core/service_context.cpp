#include "commands/core/service_context.h"

namespace quorvex::commands {

desk::DeskContext desk_context(shell::App& app) {
  auto& state = app.state();
  return desk::DeskContext{state.get<lanes::ChatLaneHost>(), state.get<registry::AppRegistry>(),
                           state.get<turn::HostTurnDispatch>(), state.get<ports::EventSink>(),
                           state.get<ports::Dialogs>(), history_stores(app)};
}

lanes::ChatLaneHost& lane_host(shell::App& app) { return app.state().get<lanes::ChatLaneHost>(); }

ports::EventSink& event_sink(shell::App& app) { return app.state().get<ports::EventSink>(); }

ports::Dialogs& dialogs(shell::App& app) { return app.state().get<ports::Dialogs>(); }

const ports::AppPaths& app_paths(shell::App& app) { return app.state().get<ports::AppPaths>(); }

const ports::AppSettings& app_settings(shell::App& app) { return app.state().get<ports::AppSettings>(); }

brain::HistoryStores& history_stores(shell::App& app) { return app.state().get<brain::HistoryStores>(); }

}  // namespace quorvex::commands
