#include "agent/loop/opening/mise_stage.h"

#include <utility>
#include <variant>

#include "agent/current_versions/seated_file_blocks.h"
#include "agent/loop/mise/mise_side_call.h"
#include "agent/loop/wake/context_seating.h"
#include "agent/turn/context/context_seats.h"
#include "agent/turn/prompt/design_stance.h"
#include "records/record_json.h"
#include "support/text.h"
#include "workspace/index_lookups.h"

namespace quorvex::host_turn {
namespace {

bool is_stop(const HostTurnState& state, const std::string& error) {
  return error == kMiseCancelled || is_stopped(state);
}

}  // namespace

runtime::Task<MiseStageEnd> run_mise_stage(HostTurnServices& services, HostTurnState& state) {
  // The orchestrator lays out its own turns' work.
  if (state.args.launch.policy.driver == records::TurnDriver::kOrchestrator) co_return MiseStageEnd::Done;
  MiseSideCallInput input{services.tools,     state.user_content, state.args.launch.window_label.value_or(""),
                          state.args.launch.policy, state.args.launch.llm,     state.world,
                          state.args.cancel};
  input.session_id = state.session_id;
  input.stall_limit = services.stream_stall_limit;
  MiseSideCallResult result = co_await run_mise_side_call(std::move(input));
  if (auto* error = std::get_if<std::string>(&result)) {
    co_return is_stop(state, *error) ? MiseStageEnd::Stopped : MiseStageEnd::Done;
  }
  if (std::holds_alternative<MiseSkipped>(result)) co_return MiseStageEnd::Done;
  if (auto* failed = std::get_if<MiseFailed>(&result)) {
    state.run.record.model_call_traces.push_back(records::to_json_value(failed->trace));
    co_return MiseStageEnd::Done;
  }
  MiseOutcome& outcome = std::get<MiseOutcome>(result);
  state.run.record.model_call_traces.push_back(records::to_json_value(outcome.trace));
  state.run.side_usage = outcome.usage;

  std::optional<std::filesystem::path> root;
  if (state.args.folder) root = *state.args.folder;
  auto widen = [&services, root, files = outcome.answer.files_to_load] {
    return files.empty() ? files : workspace::find_import_neighbours(services.tools.paths, root, files);
  };
  const std::vector<std::string> candidates = co_await services.tools.runtime.run_blocking(std::move(widen));
  turn::seat_design_stance(state.world, render_mise_stance(outcome.answer), 1, true);
  const std::vector<std::string> unseated =
      tools::filter_unseated_paths(tools::seated_paths_union(state.world.messages, state.turn_messages), candidates);
  state.run.mise = outcome.answer;
  if (unseated.empty()) co_return MiseStageEnd::Done;

  InspectBookendInput bookend{services.tools,         state.args.launch.job_id, state.args.launch.thread_id, state.args.launch.policy,
                              state.args.launch.window_label.value_or(""), state.args.launch.llm,
                              state.args.cancel,     state.world,
                              turn::ToolExchangeRecords{state.turn_messages, state.calls_by_id,
                                                        state.called_with_parsed_calls, state.compacted_groups},
                              unseated};
  bookend.session_id = state.session_id;
  InspectBookendResult added = co_await build_inspect_bookend(std::move(bookend));
  if (auto* error = std::get_if<std::string>(&added)) {
    co_return is_stop(state, *error) ? MiseStageEnd::Stopped : MiseStageEnd::Done;
  }
  if (!std::get<bool>(added)) co_return MiseStageEnd::Done;
  prepare_tool_catalog(services, state);
  co_await reseat_turn_workspace_map(services, state);
  turn::seat_design_stance(state.world, render_mise_stance(*state.run.mise), 2, state.run.file_write_rounds < 2);
  turn::reseat_context_in_tail(state.world, state.run.turn_seats, state.run.file_write_rounds);
  co_return MiseStageEnd::Done;
}

}  // namespace quorvex::host_turn
