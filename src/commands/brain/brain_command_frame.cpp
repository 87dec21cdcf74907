#include "commands/brain/brain_command_frame.h"

#include "commands/core/service_context.h"
#include "brain/store_set_aside_event.h"

namespace quorvex::commands {

void announce_stores_set_aside(const shell::InvokeCall& call,
                               const std::vector<sqlite::SetAsideStore>& reports) {
  if (call.app == nullptr) return;
  brain::emit_stores_set_aside(event_sink(*call.app), reports);
}

}  // namespace quorvex::commands
