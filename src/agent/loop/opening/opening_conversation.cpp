// The last stage of the opening: the user message's content, the world, the conversation, the tool
// catalogue, the first seats, the mise-en-place stage or the cached exchange, the seats before the
// first request, its announcement and the provider readiness check.
#include <utility>

#include "agent/launch/mcp_origin.h"
#include "agent/loop/mise/mise_side_call.h"
#include "agent/loop/opening/mise_stage.h"
#include "agent/loop/opening/turn_opening.h"
#include "agent/loop/wake/context_seating.h"
#include "llm/provider_settings.h"
#include "platform/host_platform_facts.h"
#include "support/text.h"
#include "agent/turn/llm_settings_ready.h"
#include "agent/turn/context/context_seats.h"
#include "agent/turn/context/current_versions_seat.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/prompt/image_transcription.h"
#include "agent/turn/prompt/turn_opening.h"
#include "agent/turn/prompt/wire_cap.h"
#include "agent/turn/rounds/thread_exchange_cache.h"
#include "agent/turn/rounds/tool_round_refresh.h"
#include "agent/turn/snapshot/turn_record.h"

namespace quorvex::host_turn {
namespace {

turn::TurnWorldRequest world_request(const HostTurnState& state) {
  const HostTurnArgs& args = state.args;
  turn::TurnWorldRequest request;
  request.thread_id = args.launch.thread_id;
  request.turn_id = state.turn_id;
  request.driver = args.launch.policy.driver;
  request.coding_slot = args.launch.policy.coding_slot;
  request.llm = args.launch.llm;
  request.workspace_root = args.folder;
  request.user_text = args.launch.text;
  request.images = state.message_images;
  request.model_content = state.model_text;
  request.wake_tool_prefs = args.launch.wake_tool_prefs;
  request.attached_paths = args.launch.attached_paths;
  request.origin = start::mcp_origin(args.launch.policy);
  return request;
}

std::string date_line_now() {
  const auto today = platform::local_date_time_at(std::chrono::system_clock::now());
  return today ? turn::render_user_datetime(*today) : std::string();
}

// The tail refresh of the opening: no exchanges yet, no notes, no skills.
void refresh_opening_tail(HostTurnState& state) {
  bool touched = false;
  bool pending = false;
  std::vector<tools::PathNote> no_new_notes;
  turn::ToolRoundRefresh refresh{touched,
                                 pending,
                                 state.run.path_notes,
                                 no_new_notes,
                                 !driven_by_orchestrator(state.args),
                                 {},
                                 turn::ToolExchangeRecords{state.turn_messages, state.calls_by_id,
                                                           state.called_with_parsed_calls, state.compacted_groups},
                                 tools::TurnSeats{},
                                 date_line_now()};
  turn::refresh_tail_after_tool_round(state.world, refresh);
}

}  // namespace

runtime::Task<OpeningEnd> open_conversation(HostTurnServices& services, HostTurnState& state) {
  const HostTurnArgs& args = state.args;
  state.user_content = turn::render_user_message_content(args.launch.text, state.message_images, state.model_text);

  const turn::TurnWorldSources sources = world_sources(services);
  const turn::TurnPreparationHost host = preparation_host(services);
  turn::ExchangeReuseRequest reuse;
  reuse.thread_id = args.launch.thread_id;
  reuse.workspace_root = args.folder;
  reuse.user_content = state.user_content;
  // The cached exchange this turn continues, when it does: chosen before the stored thread is read.
  std::optional<turn::ThreadExchangeEntry> continued;
  // What the stored turn before this one had replied when the user stopped it, or when a failure cut it short
  // (then with the note that it was cut): the cached exchange ends at that turn's last request, so its reply
  // is carried on, as the stored thread carries it after a restart.
  std::string stopped_reply;
  auto mint = [&] {
    const turn::StoredThreadSource store{services.tools.paths, *services.stores};
    // A turn that continues the cached exchange replaces the opening's messages with it, so it reads only the
    // stored turn before it (for its answer) instead of every stored turn the previous-turns block is
    // rendered from; the whole thread is read once otherwise, for both.
    std::optional<turn::StoredThread> thread;
    if (!driven_by_orchestrator(args)) {
      continued = turn::reusable_thread_exchange(services.tools.paths, reuse);
      thread = continued ? turn::load_turn_thread_before(store, args.folder, args.launch.thread_id, state.turn_id)
                         : turn::load_turn_thread(store, args.folder, args.launch.thread_id, turn::kHistoryTokenBudget,
                                                  state.turn_id);
    }
    turn::TurnWorld world = turn::mint_turn_world(sources, world_request(state), thread ? &*thread : nullptr);
    if (continued && thread && !thread->turns.empty()) {
      const turn::StoredTurn& last = thread->turns.back();
      if (last.status == "cancelled" || (last.status == "failed" && last.last_reply().ends_with(turn::kCutReplyNote)))
        stopped_reply = last.last_reply();
    }
    // The mise-en-place stage runs instead of the reuse, on the opening with its previous-turns block; and an
    // exchange grown past the wire cap gives way to the opening, whose previous-turns block is kept within the
    // history budget and which the cap can shorten (the carried exchange's own messages it cannot).
    if (continued &&
        (is_first_exchange(world) || !turn::within_wire_cap(continued->messages, reuse.user_content, world))) {
      continued.reset();
      thread = turn::load_turn_thread(store, args.folder, args.launch.thread_id, turn::kHistoryTokenBudget,
                                      state.turn_id);
    }
    turn::prepare_turn_workspace(world, state.gates, host, driven_by_orchestrator(args), args.launch.llm);
    const turn::StoredThread* stored = thread && !continued ? &*thread : nullptr;
    turn::build_turn_conversation(world, stored, driven_by_orchestrator(args), args.launch.text, state.message_images,
                                  state.model_text, services.facts);
    return world;
  };
  state.world = co_await services.tools.runtime.run_blocking(std::move(mint));
  state.world.turn_id = state.turn_id;
  state.run.record.model = state.world.model;
  prepare_tool_catalog(services, state);

  // The deposit the turn was handed is checked against the disk before it is seated.
  if (state.run.current_versions) {
    co_await services.tools.runtime.run_blocking([&services, &state] { resync_turn_current_versions(services, state); });
  }
  std::optional<records::CurrentVersionsDeposit> last_seated;
  turn::reseat_current_versions(state.world.messages, state.world.turn_start_mark, state.run.current_versions,
                                !driven_by_orchestrator(args), last_seated);
  turn::unseat_browser_live(state.world);
  seat_terminal_board(services, state);
  refresh_opening_tail(state);

  if (!driven_by_orchestrator(args)) {
    if (is_first_exchange(state.world)) {
      if (co_await run_mise_stage(services, state) == MiseStageEnd::Stopped) co_return OpeningEnd::Stopped;
    } else if (continued) {
      reuse.previous_answer_text = state.world.previous_answer_text;
      if (trim_white_space(reuse.previous_answer_text).empty()) reuse.previous_answer_text = stopped_reply;
      if (turn::is_image_capable_model(args.launch.llm)) reuse.user_images = message_image_strings(state);
      turn::install_thread_exchange(std::move(*continued), reuse, state.world);
    }
  }

  co_await reseat_turn_browser_live(services, state);
  seat_terminal_board(services, state);
  co_await reseat_turn_workspace_map(services, state);
  const std::string date_line = date_line_now();
  turn::reseat_next_move_in_tail(state.world, date_line);
  turn::enforce_step_budget(state.world, driven_by_orchestrator(args), state.run.wake_counter, state.run.record.tool_count,
                            date_line);
  announce_provider_request(services, state, true);

  if (!turn::world_llm_ready(state.world)) co_return OpeningEnd::NotRunnable;
  add_usage(state, state.run.side_usage);
  state.wake_index = state.run.wake_counter;
  co_return OpeningEnd::Ready;
}

}  // namespace quorvex::host_turn
