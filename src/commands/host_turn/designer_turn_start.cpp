#include "commands/host_turn/designer_turn_start.h"

#include <utility>

#include "commands/core/respond.h"
#include "commands/core/roduzazed_host_of.h"
#include "lanes/lane_reads.h"
#include "orchestrator/designer/designer_start.h"
#include "records/record_json.h"

namespace quorvex::commands {

runtime::Task<Result<JsonText>> designer_turn_start(shell::InvokeCall& call, bool& handed_on,
                                                    start::TurnStartServices checks,
                                                    records::HostChatTurnStartRequest request,
                                                    records::TurnPolicy policy) {
  shell::App& app = *call.app;
  // The Designer runs no turn of the message: its start binds the chat to the request's folder itself.
  auto check = [&checks, label = call.window_label, &request, &policy]() -> Result<start::TurnLaunch> {
    Result<start::TurnLaunch> launch = start::check_turn_start(checks, label, request, std::move(policy));
    if (!launch.ok()) return launch;
    auto folder = lanes::resolve_chat_folder(checks.lanes.lanes(), launch->thread_id, launch->workspace_root);
    if (!folder.ok()) return Err(folder.error());
    return launch;
  };
  Result<start::TurnLaunch> launched = co_await app.runtime().run_blocking(std::move(check));
  if (!launched.ok()) co_return Result<JsonText>(Err(launched.error()));
  Result<orchestrator::designer::DesignerStartedAnswer> answer = orchestrator::designer::start_designer_job(
      orchestrator::designer::DesignerStartCall{roduzazed_host_services(app), call.window_label, std::move(launched).value()});
  if (!answer.ok()) co_return Result<JsonText>(Err(answer.error()));
  handed_on = true;
  Result<std::string> text = records::write_json_text(*answer);  // the keys in field order
  if (!text.ok()) co_return Result<JsonText>(Err(text.error()));
  co_return Result<JsonText>(JsonText{std::move(text).value()});
}

}  // namespace quorvex::commands
