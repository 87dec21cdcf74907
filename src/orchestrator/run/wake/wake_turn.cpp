// The start of a wake turn on the host (the folder tree minted, the driver's messages and tools)
// and its lookahead form.

#include "orchestrator/run/wake/wake_turn.h"

#include <memory>
#include <utility>

#include "orchestrator/driver/driver_messages.h"
#include "orchestrator/driver/driver_read_tools.h"
#include "orchestrator/driver/driver_tools.h"
#include "orchestrator/run/wake/ui_pipeline.h"
#include "orchestrator/run/wake/wake_rounds.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {

runtime::Task<Result<WakeDecision>> orchestrator_wake_turn(WakeTurnInputs inputs) {
  if (!inputs.session.coding_thread_id || is_blank(*inputs.session.coding_thread_id))
    co_return Err(std::string("Roduzazed wake missing coding thread id."));
  const std::string thread_id = *inputs.session.coding_thread_id;
  std::optional<std::string> salience;
  if (!is_blank(inputs.prep.salience_query)) salience = trimmed(inputs.prep.salience_query);
  Result<std::string> tree = co_await inputs.host.begin_prep(inputs.job_id, thread_id, std::move(salience),
                                                             inputs.halt, inputs.map_keep);
  if (!tree.ok()) co_return Err("Roduzazed wake folder tree mint failed: " + tree.error());
  if (is_blank(*tree)) co_return Err(std::string("Roduzazed wake folder tree mint returned empty."));
  inputs.prep.current_world_state = std::move(tree).value();

  WakeRun run{.job_id = inputs.job_id,
              .thread_id = thread_id,
              .settings = inputs.settings,
              .session = inputs.session,
              .halt = inputs.halt,
              .record_wake = std::move(inputs.record_wake),
              .feed = host_wake_feed(inputs.host, inputs.job_id, thread_id),
              .access = wake_provider_access(inputs.host)};
  run.run_tool = [host = inputs.host](std::string job_id, std::string thread, std::string name, Json arguments,
                                      std::string call_id, host::ProviderSettingsArg settings,
                                      runtime::CancellationToken token) {
    return host.run_workspace_tool(std::move(job_id), std::move(thread), std::move(name), std::move(arguments),
                                   std::move(call_id), std::move(settings), std::move(token));
  };
  run.messages = build_orchestrator_driver_messages(inputs.brief, inputs.session, inputs.prep);
  run.wire_keep = std::move(inputs.wire_keep);
  if (run.wire_keep) run.wire_keep->lend(run.messages);
  run.read_tools = read_tools_enabled(inputs.session, inputs.prep);
  run.tools = build_orchestrator_tool_schemas(run.read_tools);
  run.assistant_id = wake_assistant_id(inputs.job_id, inputs.round);
  co_await emit_orchestrator_feed(wake_start_item(run.assistant_id, inputs.settings.model), run.feed, run.halt);
  co_return co_await run_wake_rounds(run);
}

runtime::Task<PipelinedWake> run_pipelined_wake(WakeTurnInputs inputs) {
  auto records = std::make_shared<std::vector<orchestrator::table::WakeRecord>>();
  inputs.record_wake = [records](orchestrator::table::WakeRecord record) { records->push_back(std::move(record)); };
  Result<WakeDecision> result = co_await orchestrator_wake_turn(std::move(inputs));
  co_return PipelinedWake{std::move(result), std::move(*records)};
}

}  // namespace quorvex::orchestrator::run
