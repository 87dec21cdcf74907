#include "stream_reply_command.h"

#include <optional>
#include <string>
#include <utility>

#include "commands/core/service_context.h"
#include "agent/feed/host_turn_context.h"
#include "llm/stream_chat.h"
#include "runtime/cancellation.h"
#include "agent/loop/end/turn_seal.h"
#include "agent/turn/stream/stream_feed.h"
#include "agent/turn/stream/turn_feed_context.h"

namespace quorvex::test_host {

namespace {

std::string reply_text_arg(const Json& args, const char* key) {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

runtime::Task<void> stream_reply(shell::App& app, http::LoopClient transfers, shell::InvokeCall call) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  runtime::CancellationToken stop;
  turn::TurnFeedContext context;
  context.thread_id = reply_text_arg(args, "chatId");
  context.session_id = "test-host-session";
  context.turn_id = "test-host-turn";
  context.mode = "human";
  if (std::string label = reply_text_arg(args, "windowLabel"); !label.empty()) context.window_label = label;
  context.feed = turn::start_stream_feed(
      app.call_tasks(), feed::event_sink_emitter(commands::event_sink(app)), stop, std::nullopt);
  turn::feed_stream_delta(context, turn::AttemptStart{});

  llm::StreamChatRequest request;
  request.model = "local/model";
  request.body = Json{{"model", request.model},
                      {"stream", true},
                      {"messages", Json::array({Json{{"role", "user"}, {"content", "Go on."}}})}};
  request.endpoint = reply_text_arg(args, "endpoint");
  request.transfers = std::move(transfers);
  request.cancel = stop;
  request.sink = turn::turn_feed_sink(context);
  Result<llm::StreamedCompletion> completion = co_await llm::openrouter_stream_chat(std::move(request));
  co_await turn::flush_stream_feed(std::move(context.feed));

  if (!completion.ok()) {
    // A failed turn is sealed: stored in its thread and announced to its window.
    turn::TurnSnapshotState state;
    state.thread_id = context.thread_id;
    state.model = "local/model";
    host_turn::HostTurnSeal sealed = host_turn::seal_of_head(
        feed::host_turn_context_head("", context.thread_id, records::window_turn_policy(), context.window_label),
        context.session_id);
    auto seal = [&app, &state, &context, &sealed, error = completion.error()] {
      host_turn::emit_seal_host_turn(
          feed::event_sink_emitter(commands::event_sink(app)),
          turn::TurnStoreAccess{commands::app_paths(app), commands::history_stores(app)}, state,
          context.turn_id, "failed", error, sealed, std::nullopt);
    };
    co_await app.runtime().run_blocking(std::move(seal));
    call.responder.reject_message(completion.error());
    co_return;
  }
  Json answer{{"content", completion.value().content}, {"toolCalls", completion.value().tool_calls.size()}};
  call.responder.resolve_json_text(answer.dump());
}

}  // namespace

bool StreamReplyCommand::take(shell::App& app, shell::InvokeCall& call) {
  if (call.command != kStreamReplyCommand) return false;
  auto run = [&app, transfers = transfers_.client(), call = std::move(call)]() mutable {
    return stream_reply(app, std::move(transfers), std::move(call));
  };
  app.call_tasks().spawn(std::move(run));
  return true;
}

}  // namespace quorvex::test_host
