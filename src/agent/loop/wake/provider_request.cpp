#include "agent/loop/wake/provider_request.h"

#include <algorithm>
#include <span>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "brain/trace_request_sharing.h"
#include "agent/loop/keep/turn_keep.h"
#include "agent/loop/wake/context_seating.h"
#include "llm/kept_wire_text_release.h"
#include "llm/message_wire_text.h"
#include "llm/provider_errors.h"
#include "llm/provider_settings.h"
#include "llm/request_body.h"
#include "llm/stream_chat.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "support/time.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/prompt/wire_cap.h"
#include "agent/turn/rounds/thread_exchange_cache.h"
#include "agent/turn/rounds/tool_round_refresh.h"
#include "agent/turn/stream/stream_feed.h"
#include "agent/turn/stream/turn_feed_context.h"

namespace quorvex::host_turn {
namespace {

std::unique_ptr<turn::TurnFeedContext> forwarder_context(HostTurnServices& services, HostTurnState& state,
                                                         const runtime::CancellationToken& request_cancel,
                                                         runtime::Executor home) {
  auto context = std::make_unique<turn::TurnFeedContext>();
  context->job_id = state.args.launch.job_id;
  context->thread_id = state.args.launch.thread_id;
  context->session_id = state.session_id;
  context->turn_id = state.turn_id;
  context->assistant_live_id = state.assistant_live_id;
  context->mode = records::turn_mode_name(state.args.launch.policy);
  context->window_label = state.args.launch.window_label;
  context->watchdog_count = state.bailout_count;
  context->bail_out = request_cancel;
  const bool carried = !state.carried_reasoning.empty();
  context->reasoning_wake_index = carried ? std::max<std::uint32_t>(state.bailout_streak_wake, 1) : state.wake_index;
  context->wake_index = state.wake_index;
  context->continue_reasoning = carried;
  context->reasoning_line_break_pending = carried;
  context->origin = state.args.launch.policy.origin;
  std::optional<std::string> shown;
  if (carried) shown = state.carried_reasoning;
  // The relay runs beside the stream that feeds it, on the turn's own executor.
  context->feed = turn::start_stream_feed(services.tasks, services.emit, runtime::CancellationToken(), shown,
                                          std::move(home));
  return context;
}

void note_streamed_ids(HostTurnState& state, const turn::TurnFeedContext& context) {
  const std::vector<std::string> seen = *context.seen_tool_call_ids->lock_or_fatal();
  for (const std::string& id : seen) {
    auto& streamed = state.run.streamed_tool_call_ids;
    if (std::find(streamed.begin(), streamed.end(), id) == streamed.end()) streamed.push_back(id);
    auto& running = state.run.record.running_paint_ids;
    if (std::find(running.begin(), running.end(), id) == running.end()) running.push_back(id);
  }
}

runtime::Task<void> stream_into(std::optional<Result<llm::StreamedCompletion>>& out, llm::StreamChatRequest request) {
  out.emplace(co_await llm::openrouter_stream_chat(std::move(request)));
}

}  // namespace

runtime::Task<bool> prepare_request(HostTurnServices& services, HostTurnState& state) {
  if (is_stopped(state)) co_return false;
  turn::TurnWorld& world = state.world;
  const auto today = platform::local_date_time_at(std::chrono::system_clock::now());
  turn::enforce_step_budget(world, driven_by_orchestrator(state.args), state.wake_index, state.run.record.tool_count,
                            today ? turn::render_user_datetime(*today) : std::string());
  // Each message's wire text is checked (or written) once here; the estimate, the exchange cache and the body
  // below read the texts as they are, none of the messages changing in between. The turn's exchanges copied
  // into the conversation carry their records' texts, which hold (what changes a record lets go of its text,
  // and the refresh after each round writes the texts of the new and changed ones): those are not checked. The
  // opening and the seats, made again for each request, take the texts the last request wrote for them while
  // they read the same.
  const llm::WireDialect dialect = llm::wire_dialect(world.model, llm::uses_house_endpoint(world.endpoint));
  llm::write_wire_texts(world.messages, world.model, dialect, turn::exchange_wire_texts(state.turn_messages, dialect),
                        state.run.seated_wire_texts);
  if (world.wire_cap != 0 &&
      turn::estimate_world_wire_tokens(world.messages, world, llm::KeptTexts::hold) > world.wire_cap) {
    // The messages' texts were written just above; the cap measures them as they are, and only a message it
    // rewrote or left out needs its text written again.
    bool capped = false;
    auto cap = [&services, &state, &capped] {
      turn::cap_turn_wire(state.world, state.run.current_versions, driven_by_orchestrator(state.args),
                          turn::StoredThreadSource{services.tools.paths, *services.stores}, state.args.folder,
                          state.args.launch.thread_id, llm::KeptTexts::hold, &capped);
    };
    co_await services.tools.runtime.run_blocking(std::move(cap));
    if (capped) llm::write_wire_texts(world.messages, world.model, dialect);
  }
  state.tools_hidden = step_budget_spent(state);
  state.request_tool_names = world.offered_tool_names;
  state.request_model = world.model;
  state.request_message_count = world.messages.size() + (state.pending_nudge ? 1 : 0);
  if (!driven_by_orchestrator(state.args)) {
    turn::cache_thread_exchange(state.args.launch.thread_id, world.messages, world.wire_cap, llm::KeptTexts::hold);
  }
  // The turn's earlier traces give up their copies of what this request repeats.
  brain::share_turn_request_messages(state.run.record.model_call_traces);
  state.request_started_at = now_rfc3339();
  co_return true;
}

runtime::Task<RequestOutcome> run_provider_request(HostTurnServices& services, HostTurnState& state) {
  const turn::TurnWorld& world = state.world;
  const runtime::CancellationToken request_cancel = state.args.cancel.child();
  const runtime::Executor home = co_await boost::asio::this_coro::executor;
  std::unique_ptr<turn::TurnFeedContext> context = forwarder_context(services, state, request_cancel, home);

  std::span<const llm::ProviderChatMessage> nudge;
  if (state.pending_nudge) nudge = std::span<const llm::ProviderChatMessage>(&*state.pending_nudge, 1);
  const bool house = llm::uses_house_endpoint(world.endpoint);

  RequestOutcome outcome;
  std::optional<std::string> last_error;
  for (int attempt = 0; attempt < kRequestAttempts; ++attempt) {
    if (request_cancel.is_cancelled()) {
      last_error = "stopped";
      break;
    }
    turn::feed_stream_delta(*context, turn::AttemptStart{});
    llm::StreamChatRequest request;
    // Each message's wire text is kept with it in the world, so a resent conversation costs its new messages.
    llm::WrittenRequestBody body = llm::write_agent_chat_request(world.model, world.messages, nudge,
                                                                 world.tool_schemas, kTurnTemperature, std::nullopt,
                                                                 world.open_router_provider, state.args.launch.thread_id,
                                                                 house, llm::KeptTexts::hold);
    llm::add_sent_texts(body, state.run.record.sent_message_texts);
    request.body = std::move(body.record);
    request.body_pieces = llm::sent_body_pieces(std::move(body));
    request.api_key = world.api_key;
    request.referer = services.tools.provider.referer;
    request.thread_id = state.args.launch.thread_id;
    request.cancel = request_cancel;
    request.endpoint = llm::optional_chat_completions_url(world.endpoint);
    request.openrouter_url = services.tools.provider.openrouter_url;
    request.transfers = services.tools.provider.transfers;
    request.model = world.model;
    request.sink = turn::turn_feed_sink(*context);
    if (services.stream_stall_limit) {
      request.start_timeout = *services.stream_stall_limit;
      request.idle_timeout = *services.stream_stall_limit;
    }
    if (services.reply_size_limit) request.limits.max_reply_bytes = *services.reply_size_limit;
    if (services.reply_time_limit) request.reply_time_limit = *services.reply_time_limit;
    std::optional<Result<llm::StreamedCompletion>> streamed;
    co_await keeping_streamed_reply(services, state, context->content_so_far, context->reasoning_so_far,
                                    stream_into(streamed, std::move(request)));
    if (!streamed) streamed.emplace(Err(std::string("stopped")));
    Result<llm::StreamedCompletion> result = std::move(*streamed);
    if (result.ok()) {
      outcome.reply = std::move(result).value();
      last_error.reset();
      break;
    }
    std::string error = result.error();
    if (error == "stopped" || request_cancel.is_cancelled()) {
      last_error = "stopped";
      break;
    }
    last_error = error;
    if (llm::is_non_retryable_provider_error(error) || attempt + 1 == kRequestAttempts) break;
    auto pause = runtime::sleep_for(kAttemptPause);
    if (!co_await runtime::until_cancelled(request_cancel, std::move(pause))) {
      last_error = "stopped";
      break;
    }
  }
  if (last_error) outcome.error = *last_error;
  outcome.bailout_tripped = context->watchdog_fired->load();
  outcome.stream_reasoning = *context->reasoning_so_far->lock_or_fatal();
  outcome.stream_content = *context->content_so_far->lock_or_fatal();
  co_await turn::flush_stream_feed(std::move(context->feed));
  note_streamed_ids(state, *context);
  co_return outcome;
}

}  // namespace quorvex::host_turn
