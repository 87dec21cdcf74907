#include "commands/brain/closing_chat_turns.h"

#include <utility>

#include "agent/core/host_turn_events.h"
#include "agent/loop/state/chat_turn_tasks.h"
#include "agent/start/turn_starter.h"
#include "commands/core/service_context.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "records/command_request_records.h"
#include "registry/host_turn_dispatch.h"
#include "support/diag.h"

namespace quorvex::commands {

runtime::Task<void> stop_turns_of_closed_chats(shell::App& app, std::vector<std::string> chat_ids) {
  std::vector<std::string> running;
  for (const std::string& id : chat_ids) {
    if (host_turn::chat_turn_running(id)) running.push_back(id);
  }
  if (running.empty()) co_return;
  auto& state = app.state();
  const tools::HostTurnWindows windows{state.get<ports::EventSink>(), state.get<ports::WindowDirectory>(),
                                       state.get<turn::HostTurnDispatch>()};
  for (const std::string& id : running) {
    records::HostChatTurnStopRequest stop;
    stop.thread_id = id;
    (void)start::TurnStarter::stop(lane_host(app), windows, stop);
  }
  if (!co_await host_turn::chat_turns_ended(running, kClosingTurnWait)) {
    diag::line(diag::kDesktop, "a stopped turn of a closed chat has not ended; the close goes on");
  }
}

}  // namespace quorvex::commands
