#include "agent/loop/keep/turn_keep.h"

#include <atomic>
#include <exception>
#include <utility>

#include "agent/loop/state/turns_in_flight.h"
#include "agent/turn/snapshot/finish_turn_snapshot.h"
#include "agent/turn/snapshot/turn_keep_ledger.h"
#include "agent/turn/snapshot/live_turns.h"
#include "runtime/timer.h"

namespace quorvex::host_turn {
namespace {

// Only the window's own turns: a driven turn's driver keeps its own account.
bool keeps_record(const HostTurnServices& services, const HostTurnState& state) {
  return services.in_flight && !state.args.launch.parent_cancel && !state.turn_id.empty();
}

// What the next write reads of the turn: its own fields and the rounds its thread does not hold as they
// stand (the kept record leaves the traces out).
std::shared_ptr<const turn::TurnKeepSource> source_so_far(HostTurnState& state) {
  return std::make_shared<const turn::TurnKeepSource>(turn::take_turn_keep_source(state.run.record, state.run.kept_rows));
}

// `open`: the round not yet settled (streaming, or waiting on the user). `whole`: the turn's record, when
// the turn waits for this write (and so leaves its record alone).
runtime::Task<void> store_record(HostTurnServices& services, HostTurnState& state,
                                 std::shared_ptr<const turn::TurnKeepSource> source, turn::AssistantSegment open,
                                 const turn::TurnSnapshotState* whole) {
  turn::TurnKeepLedger& ledger = state.run.kept_rows;
  auto store = [&services, &ledger, whole, source = std::move(source), open = std::move(open)] {
    try {
      (void)turn::keep_turn_rows(turn::TurnStoreAccess{services.tools.paths, *services.stores}, *source, open,
                                 kCutOffAtQuit, ledger, whole);
    } catch (const std::exception&) {
      // A record that cannot be kept leaves the one before it; the turn goes on.
    }
  };
  co_await services.tools.runtime.run_blocking_to_end(std::move(store));
}

// Writes the streamed text whenever it changed, once a period, until the stream ends (which cancels it, the
// wait telling so without an exception thrown each round).
// The turn's rounds do not change while its reply streams, and its ledger only by these writes: the source
// is read at the first write and serves every later one (a reply that streams within the period writes none).
runtime::Task<bool> keep_while_streaming(HostTurnServices& services, HostTurnState& state,
                                         std::shared_ptr<NamedMutex<std::string>> text,
                                         std::shared_ptr<NamedMutex<std::string>> reasoning,
                                         std::shared_ptr<std::atomic<bool>> ended) {
  std::string kept;
  std::shared_ptr<const turn::TurnKeepSource> source;
  while (!ended->load()) {
    if (!co_await runtime::sleep_unless_cancelled(kKeepStreamingReplyEvery) || ended->load()) break;
    std::string now = *text->lock_or_fatal();
    if (now == kept) continue;
    std::string thought = *reasoning->lock_or_fatal();
    kept = now;
    if (!source) source = source_so_far(state);
    turn::AssistantSegment streaming{std::move(now), std::move(thought), {}};
    co_await store_record(services, state, source, std::move(streaming), nullptr);
  }
  co_return true;
}

runtime::Task<bool> stream_to_end(runtime::Task<void> stream, std::shared_ptr<std::atomic<bool>> ended) {
  co_await std::move(stream);
  ended->store(true);
  co_return true;
}

}  // namespace

runtime::Task<void> keep_turn_so_far(HostTurnServices& services, HostTurnState& state) {
  if (!keeps_record(services, state)) co_return;
  turn::mark_turn_live(state.args.launch.thread_id, state.turn_id);
  turn::AssistantSegment none;
  co_await store_record(services, state, source_so_far(state), std::move(none), &state.run.record);
}

runtime::Task<void> keep_waiting_round(HostTurnServices& services, HostTurnState& state, turn::AssistantSegment open) {
  if (!keeps_record(services, state)) co_return;
  co_await store_record(services, state, source_so_far(state), std::move(open), &state.run.record);
}

runtime::Task<void> keeping_streamed_reply(HostTurnServices& services, HostTurnState& state,
                                           std::shared_ptr<NamedMutex<std::string>> text,
                                           std::shared_ptr<NamedMutex<std::string>> reasoning,
                                           runtime::Task<void> stream) {
  if (!keeps_record(services, state)) {
    co_await std::move(stream);
    co_return;
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto keeper = keep_while_streaming(services, state, std::move(text), std::move(reasoning), ended);
  // The stream wins; the keeper is then cancelled and awaited, its write (if one runs) landing first.
  (void)co_await runtime::detail::race(stream_to_end(std::move(stream), ended), std::move(keeper));
}

runtime::Task<void> let_queued_send_go(HostTurnServices& services, const HostTurnState& state) {
  if (!state.run.record.queued_send_key) co_return;
  auto drop = [&services, &state] {
    turn::let_queued_send_go(turn::TurnStoreAccess{services.tools.paths, *services.stores}, state.run.record);
  };
  co_await services.tools.runtime.run_blocking_to_end(std::move(drop));
}

void end_kept_turn(const HostTurnState& state) { turn::unmark_turn_live(state.turn_id); }

}  // namespace quorvex::host_turn
