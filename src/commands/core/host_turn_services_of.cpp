#include "commands/core/host_turn_services_of.h"

namespace quorvex::commands {

const host_turn::HostTurnServices& turn_services(shell::App& app) {
  return app.state().get<host_turn::HostTurnServices>();
}

const start::TurnStarter& turn_starter(shell::App& app) { return app.state().get<start::TurnStarter>(); }

}  // namespace quorvex::commands
