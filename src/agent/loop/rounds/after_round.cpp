#include "agent/loop/rounds/after_round.h"

#include <algorithm>
#include <limits>
#include <set>

#include "agent/chat_terminal/sessions/terminal_stamp.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_folding.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/round_seating.h"
#include "agent/current_versions/seat_expiry.h"
#include "agent/loop/mise/mise_side_call.h"
#include "agent/loop/wake/context_seating.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/terminal/result_checks.h"
#include "agent/tools/turn_seats.h"
#include "agent/turn/context/path_notes.h"
#include "agent/turn/rounds/file_reseating.h"
#include "agent/turn/rounds/thread_exchange_cache.h"
#include "agent/turn/rounds/tool_exchange_compaction.h"
#include "agent/turn/rounds/tool_round_messages.h"
#include "agent/turn/rounds/tool_round_refresh.h"
#include "agent/workspace_tools/workspace_tool_services.h"
#include "support/text.h"

namespace quorvex::host_turn {

runtime::Task<void> settle_tool_round(HostTurnServices& services, HostTurnState& state, const ProviderReply& reply,
                                      const Intake& intake, tools::ToolRoundOutput& round) {
  TurnRun& run = state.run;
  const bool window_mode = !driven_by_orchestrator(state.args);
  const std::vector<std::string> changed = tools::edit_changed_paths(round.results);
  turn::append_unique_path_notes(run.path_notes, std::exchange(run.pending_path_notes, {}));
  if (!round_leaves_tree(round.results)) {
    run.map_minted.reset();
    run.opening_kept.reset();
  }
  if (tools::round_created_or_edited(round.results)) {
    if (window_mode && run.file_write_rounds < std::numeric_limits<std::uint32_t>::max()) ++run.file_write_rounds;
    if (run.current_versions) tools::age_current_versions_entries(*run.current_versions);
  }
  // The files earlier rounds changed are read into the deposit again before this round's blocks land.
  if (run.current_versions && !run.mutated_paths.empty() && can_read_turn_files(services)) {
    auto seal = [&services, &state] {
      tools::seal_inspected_paths(turn_paths_read(services), *services.tools.lanes, state.args.launch.thread_id,
                                  *state.run.current_versions, state.run.mutated_paths);
    };
    co_await services.tools.runtime.run_blocking(std::move(seal));
  }
  // The inspection below skips a path its coverage (path -> inspection record) marks complete. Of the
  // deposit's stored members only those the record does not hold (left by other producers) could be such
  // a record: its entries and their lists never are, so they are not written out for it.
  std::optional<Json> merged;
  if (run.current_versions) {
    tools::deposit_deferred_blocks(*run.current_versions, round.results);
    if (!run.current_versions->other_members.empty()) merged = Json::parse(run.current_versions->other_members);
  }
  // The files the round read or changed, read once and seated for the next request.
  if (services.tools.lanes && services.tools.index_locks) {
    auto seat = [&services, &state, &round, &merged, window_mode] {
      const tools::WorkspaceToolServices workspace{services.tools.paths, *services.tools.index_locks,
                                                   *services.tools.concern_snapshots, services.tools.policies.get()};
      tools::wire::emit_inspect_seats(
          tools::wire::InspectContext{tools::workspace_paths_read(workspace), *services.tools.lanes, state.args.launch.thread_id}, round.results,
          state.run.current_versions, merged, window_mode);
    };
    co_await services.tools.runtime.run_blocking(std::move(seat));
  }
  for (const std::string& path : changed) {
    if (std::find(run.mutated_paths.begin(), run.mutated_paths.end(), path) == run.mutated_paths.end())
      run.mutated_paths.push_back(path);
  }

  // The earlier exchanges the round supersedes leave the turn's messages.
  const std::vector<std::string> round_mutated = tools::wire::collect_mutated_result_paths(round.results);
  turn::settle_tool_round_wires(round.results, state.turn_messages, state.calls_by_id, state.called_with_parsed_calls,
                                state.compacted_groups, round_mutated, window_mode);

  // File bodies seated earlier in the conversation follow the round's edits.
  if (window_mode) {
    std::vector<std::string> hung = round_mutated;
    for (std::string& path : tools::wire::collect_emitted_mutation_paths(round.results)) {
      hung.push_back(std::move(path));
    }
    bool changed_seats = false;
    if (!hung.empty()) changed_seats = turn::hang_file_blocks_in_tool_messages(state.history, hung);
    std::set<std::string> touched;
    for (const tools::ToolResult& result : round.results) {
      changed_seats |= turn::refresh_seats_after_mutation(
          touched, result, state.turn_messages, &state.history,
          turn::ToolExchangeRecords{state.turn_messages, state.calls_by_id, state.called_with_parsed_calls,
                                    state.compacted_groups},
          true);
    }
    (void)changed_seats;
  }
  tools::gather_turn_seats(round.results, run.turn_seats);
  if (services.tools.terminals && tools::results_have_live_terminal(round.results)) {
    // It asks the terminal host for each session's state: off the runtime's workers (a round without a
    // terminal run that started, or with only refused and failed ones, has nothing to stamp, so it makes
    // no trip there). A refused or failed run keeps what it answered.
    auto stamp = [&services, &state, &round] {
      tools::stamp_native_terminal_state(
          *services.tools.terminals, state.args.launch.window_label, state.args.launch.thread_id, round.results,
          [](const tools::ToolResult& result) { return !tools::tool_result_rejected(result); });
    };
    co_await services.tools.runtime.run_blocking(std::move(stamp));
  }
  const bool opening_flag = is_first_exchange(state.world);
  std::string opening_line = turn::pick_opening_line_for_tool_round(state.wake_index, reply.content,
                                                                    intake.expansion.calls, opening_flag);
  co_await append_tool_round_messages(services, state, reply, intake, round.results, std::move(opening_line));
  state.notes_merge_pending = false;
  state.tail_refresh_pending = true;
}

runtime::Task<void> keep_stopped_round(HostTurnServices& services, HostTurnState& state, const ProviderReply& reply,
                                       const Intake& intake, const tools::ToolRoundOutput& round) {
  if (round.results.empty() || driven_by_orchestrator(state.args)) co_return;
  const std::size_t before = state.turn_messages.size();
  std::string opening_line = turn::pick_opening_line_for_tool_round(state.wake_index, reply.content,
                                                                    intake.expansion.calls, is_first_exchange(state.world));
  co_await append_tool_round_messages(services, state, reply, intake, round.results, std::move(opening_line));
  // The conversation as the last request sent it, then the stopped round.
  std::vector<llm::ProviderChatMessage> messages = state.world.messages;
  messages.insert(messages.end(), state.turn_messages.begin() + static_cast<std::ptrdiff_t>(before),
                  state.turn_messages.end());
  turn::cache_thread_exchange(state.args.launch.thread_id, messages, state.world.wire_cap);
}

}  // namespace quorvex::host_turn
