#include "agent/loop/run_host_turn.h"

#include <utility>

#include "agent/loop/end/closing_reply.h"
#include "agent/loop/keep/turn_keep.h"
#include "agent/loop/end/turn_seal.h"
#include "agent/loop/opening/turn_opening.h"
#include "agent/loop/rounds/after_round.h"
#include "agent/loop/rounds/tool_round.h"
#include "agent/loop/state/turn_map_mint.h"
#include "agent/loop/wake/context_seating.h"
#include "agent/loop/wake/failure_dispatch.h"
#include "agent/loop/wake/provider_request.h"
#include "agent/loop/wake/reasoning_bailout.h"
#include "agent/loop/wake/reply_intake.h"
#include "agent/loop/wake/rewakes.h"
#include "agent/loop/wake/wake_summary.h"
#include "registry/live_turns.h"

namespace quorvex::host_turn {
namespace {

runtime::Task<TurnOutcome> run_turn(HostTurnServices& services, HostTurnState& state) {
  switch (co_await open_turn(services, state)) {
    case OpeningEnd::EarlyStop:
      co_await let_queued_send_go(services, state);
      co_return early_stopped_outcome(state);
    case OpeningEnd::Stopped:
      co_return co_await seal_stopped_turn(services, state);
    case OpeningEnd::NotRunnable:
      co_return co_await seal_failed_turn(services, state, kNoRunnableProvider);
    case OpeningEnd::Ready:
      break;
  }
  // The user's message is kept from now on, whatever ends the process.
  co_await keep_turn_so_far(services, state);

  for (;;) {
    if (!co_await prepare_request(services, state)) co_return co_await seal_stopped_turn(services, state);
    RequestOutcome outcome = co_await run_provider_request(services, state);
    if (!outcome.reply) {
      switch (dispatch_provider_failure(state, outcome)) {
        case FailureAction::BailOut:
          if (!may_bail_out(state)) co_return co_await seal_failed_turn(services, state, kBailoutCapError);
          co_await bail_out_of_reasoning(services, state, std::move(outcome.stream_reasoning));
          continue;
        case FailureAction::Resend:
          continue;
        case FailureAction::Stopped:
          keep_stopped_reply(state, std::move(outcome.stream_content), std::move(outcome.stream_reasoning));
          co_return co_await seal_stopped_turn(services, state);
        case FailureAction::Failed:
          keep_cut_reply(state, std::move(outcome.stream_content), std::move(outcome.stream_reasoning));
          co_return co_await seal_failed_turn(services, state, outcome.error);
      }
    }
    ProviderReply& reply = *outcome.reply;
    Intake intake = take_in_reply(services, state, reply);
    switch (intake.branch) {
      case IntakeBranch::TextOnly:
      case IntakeBranch::ToolsHidden:
        close_on_reply(services, state, reply, intake.branch == IntakeBranch::TextOnly ? "text_only" : "tools_hidden");
        co_return co_await seal_completed_turn(services, state);
      case IntakeBranch::EmptyCompletion:
        if (!may_rewake(state)) co_return co_await seal_failed_turn(services, state, kRewakeCapError);
        rewake_after_empty_completion(services, state, reply);
        continue;
      case IntakeBranch::EmptyExpansion:
        if (!may_rewake(state)) co_return co_await seal_failed_turn(services, state, kRewakeCapError);
        co_await rewake_after_empty_expansion(services, state, reply, intake);
        continue;
      case IntakeBranch::Execute:
        break;
    }
    emit_wake_summary(services, state, "execute", reply, &intake.expansion, intake.available_action_count);
    tools::ToolRoundOutput round;
    if (co_await run_turn_tool_round(services, state, reply, intake, round) == RoundEnd::Stopped) {
      co_await keep_stopped_round(services, state, reply, intake, round);
      co_return co_await seal_stopped_turn(services, state);
    }
    co_await settle_tool_round(services, state, reply, intake, round);
    co_await keep_turn_so_far(services, state);
    if (round.seal_turn) {
      close_on_sealing_round(state, reply, round.architecture_owned_response);
      co_return co_await seal_completed_turn(services, state);
    }
    next_wake(state);
    co_await seat_context(services, state, SeatingMoment::AfterToolRound);
  }
}

}  // namespace

runtime::Task<TurnOutcome> run_host_turn(HostTurnServices& services, HostTurnArgs args) {
  HostTurnState state;
  state.args = std::move(args);
  TurnOutcome outcome = co_await run_turn(services, state);
  outcome.tree_stood = round_leaves_tree(state.run.results);
  // Its window has been told how it ended; a page that loads again reads it from the thread.
  turn::forget_live_turn(services.tools.dispatch, state.turn_id);
  co_return outcome;
}

}  // namespace quorvex::host_turn
