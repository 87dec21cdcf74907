#include "commands/orchestrator/lite_commands.h"

#include <optional>
#include <string>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/orchestrator/controller_context_of.h"
#include "commands/core/roduzazed_host_of.h"
#include "orchestrator/lite/lite_briefing.h"
#include "orchestrator/lite/lite_interject_filing.h"
#include "orchestrator/lite/lite_job_start.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::commands {

runtime::Task<void> roduzazed_lite_start(shell::InvokeCall call, records::StartRoduzazedLiteRequest request) {
  std::optional<std::string> label;
  if (!is_blank(call.window_label)) label = trimmed(call.window_label);
  orchestrator::lite::LiteStartCall start{roduzazed_host_services(*call.app), std::move(label), std::move(request)};
  Result<orchestrator::lite::LiteStartedAnswer> started =
      co_await orchestrator::lite::start_orchestrator_lite(std::move(start));
  if (reject_on_error(call, started)) co_return;
  Result<std::string> text = records::write_json_text(*started);  // the keys in field order
  if (reject_on_error(call, text)) co_return;
  respond_command_result(call, Result<JsonText>(JsonText{std::move(text).value()}));
}

runtime::Task<void> roduzazed_lite_interject(shell::InvokeCall call, records::InterjectRoduzazedLiteRequest request) {
  std::shared_ptr<const orchestrator::host::OrchestratorHostServices> services = roduzazed_host_services(*call.app);
  Status filed = co_await orchestrator::lite::file_lite_interjection(std::move(services), std::move(request));
  respond_command_result(call, filed);
}

void roduzazed_lite_set_briefing(shell::InvokeCall& call, const records::SetRoduzazedLiteBriefingRequest& request) {
  auto controller = take_state<orchestrator::table::OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) return;
  respond_command_result(call,
                         orchestrator::lite::set_orchestrator_lite_briefing(controller_context_of(*call.app, **controller), request));
}

}  // namespace quorvex::commands
