#include "gateway/remote/brain_remote_commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/loop/state/turns_in_flight.h"
#include "agent/turn/live_reads/running_record_reads.h"
#include "brain/conversation_feed.h"
#include "brain/history_stores.h"
#include "brain/sound_brain_stores.h"
#include "brain/store_set_aside_event.h"
#include "brain/thread_list.h"
#include "brain/thread_load.h"
#include "brain/thread_meta_update.h"
#include "brain/thread_save.h"
#include "brain/workspace_meta_writes.h"
#include "browser/agent_browser.h"
#include "browser/captures/kept_capture_previews.h"
#include "gateway/remote/remote_blocking.h"
#include "gateway/remote/remote_replies.h"
#include "lanes/live_generations.h"
#include "paths/brain_paths.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "records/record_json.h"
#include "records/stored/brain_thread_args.h"
#include "registry/app_registry.h"
#include "registry/host_turn_dispatch.h"
#include "registry/live_turns.h"
#include "shell/app.h"
#include "workspace/brain_cache_reset.h"

namespace quorvex::gateway::remote {
namespace fs = std::filesystem;

namespace {

// The brain store of the folder the command names.
Result<fs::path> remote_brain_store_path(shell::App& app, const RemoteCommandContext& context) {
  auto folder = remote_target_folder(app, context);
  if (!folder.ok()) return Err(folder);
  return paths::workspace_history_db_path_for_root(app.state().get<ports::AppPaths>(), *folder);
}

// Runs `work(brain::HistoryStore&)` on the command's brain store (a damaged store is set aside and
// the work runs on a fresh one; every window hears of it) and answers `answer(outcome)`.
template <class Work, class Answer>
GatewayCommandResult on_brain_store(shell::App& app, const RemoteCommandContext& context, Work work, Answer answer) {
  auto store = remote_brain_store_path(app, context);
  if (!store.ok()) return error_of(store);
  std::vector<sqlite::SetAsideStore> set_aside;
  auto outcome = brain::run_on_sound_brain(app.state().get<brain::HistoryStores>(), *store, set_aside, work);
  brain::emit_stores_set_aside(app.state().get<ports::EventSink>(), set_aside);
  if (!outcome.ok()) return error_of(outcome);
  return answer(std::move(outcome));
}

}  // namespace

runtime::Task<GatewayCommandResult> brain_reset_cache_command(const RemoteRequest& request) {
  auto work = [&request]() -> GatewayCommandResult {
    auto& state = request.app.state();
    Status reset = workspace::reset_window_brain_cache(state.get<brain::HistoryStores>(),
                                                       state.get<registry::AppRegistry>(), request.target_window);
    if (!reset.ok()) return error_of(reset);
    return gateway_done_result("workspace brain cache reset");
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> brain_get_thread_command(const RemoteRequest& request,
                                                             const ChatThreadRequest& asked) {
  auto work = [&request, &id = asked.thread_id]() -> GatewayCommandResult {
    auto load = [&id](brain::HistoryStore& store) { return brain::load_stored_thread(store, id); };
    auto answer = [](Result<std::optional<Json>> thread) {
      Json value = thread->has_value() ? std::move(**thread) : Json(nullptr);
      return gateway_done_result("", Json{{"thread", std::move(value)}});
    };
    return on_brain_store(request.app, request.context, load, answer);
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

Result<bool> keep_queued_message(shell::App& app, const RemoteCommandContext& context, std::string_view thread_id,
                                 const Json& entry) {
  auto store = remote_brain_store_path(app, context);
  if (!store.ok()) return Err(store);
  std::vector<sqlite::SetAsideStore> set_aside;
  bool kept = false;
  auto work = [&](brain::HistoryStore& history) -> Status {
    auto appended = brain::append_queued_send(history, thread_id, entry);
    if (!appended.ok()) return Err(appended);
    kept = *appended;
    return {};
  };
  auto outcome = brain::run_on_sound_brain(app.state().get<brain::HistoryStores>(), *store, set_aside, work);
  brain::emit_stores_set_aside(app.state().get<ports::EventSink>(), set_aside);
  if (!outcome.ok()) return Err(outcome);
  return kept;
}

runtime::Task<GatewayCommandResult> brain_load_feed_command(const RemoteRequest& request,
                                                            const ChatThreadRequest& asked) {
  auto work = [&request, &id = asked.thread_id]() -> GatewayCommandResult {
    // Whether the chat's turn still runs: a phone that missed the turn's end (away, reconnecting)
    // takes the chat's state from here instead of a half-streamed reply.
    // A phone that comes in while the turn waits on the user is shown the questions and approvals
    // it waits on, and the record the turn keeps as it goes reads as running, not as stopped.
    auto& state = request.app.state();
    const bool running = lanes::is_lane_generating(state.get<lanes::ChatLaneHost>().lanes(), id);
    // The messages the chat's window holds queued behind its running turn (it keeps them with the
    // chat's thread), so that a phone that reloads or comes back still sees them waiting.
    std::vector<QueuedFeedMessage> queued;
    // The browser steps' capture previews, while their captures are kept, as the window reads them.
    auto agent_browser = state.try_get<browser::AgentBrowser>();
    auto load = [&id, &queued, &agent_browser](brain::HistoryStore& store) {
      auto feed = brain::load_conversation_feed(store, id);
      if (!feed.ok()) return feed;
      if (agent_browser) browser::add_kept_capture_previews(*feed, agent_browser->process());
      auto reader = store.reader();
      if (!reader.ok()) return feed;
      auto row = brain::read_thread_row(*reader, id);
      if (!row.ok() || !*row || !(*row)->is_object()) return feed;
      const Json& metadata = (*row)->value("metadata", Json::object());
      auto kept = metadata.is_object() ? metadata.find(std::string(brain::kQueuedSendsKey)) : metadata.end();
      if (!metadata.is_object() || kept == metadata.end() || !kept->is_array()) return feed;
      for (const Json& entry : *kept) {
        if (entry.is_object() && entry.contains("content") && entry["content"].is_string()) {
          queued.push_back(QueuedFeedMessage{entry["content"].get<std::string>()});
        }
      }
      return feed;
    };
    auto answer = [&state, &id, &queued, running](Result<std::vector<Json>> items) {
      std::vector<Json> shown = std::move(items).value();
      turn::unmark_running_feed(shown, id, host_turn::kCutOffAtQuit);
      std::vector<Json> waiting;
      if (auto dispatch = state.try_get<turn::HostTurnDispatch>()) waiting = turn::waiting_turn_requests(*dispatch, id);
      Json feed = records::to_json_value(RemoteFeedReply{std::move(shown), running, std::move(waiting), queued});
      auto text = to_json_text(feed);
      return gateway_done_result(text.ok() ? std::move(text).value() : std::string(R"({"items":[]})"),
                                 std::move(feed));
    };
    return on_brain_store(request.app, request.context, load, answer);
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> brain_load_state_command(const RemoteRequest& request) {
  auto work = [&request]() -> GatewayCommandResult {
    auto load = [](brain::HistoryStore& store) { return brain::list_recent_threads(store); };
    auto answer = [](Result<brain::BrainIndex> index) {
      const Json state = {{"threads", index->threads},
                          {"tabThreadMap", index->tab_thread_map},
                          {"project", index->project}};
      auto text = to_json_text(state);
      return gateway_done_result(text.ok() ? std::move(text).value() : std::string("{}"));
    };
    return on_brain_store(request.app, request.context, load, answer);
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> brain_save_state_command(const RemoteRequest& request,
                                                             const BrainStateSaveRequest& asked) {
  auto work = [&request, &asked]() -> GatewayCommandResult {
    const std::vector<Json>& threads = asked.threads;
    const std::optional<Json>& tab_map = asked.tab_thread_map;
    const std::optional<Json>& project = asked.project;
    auto save = [&](brain::HistoryStore& store) -> Status {
      if (tab_map) {
        if (Status saved = brain::save_tab_thread_map(store, *tab_map); !saved.ok()) return saved;
      }
      if (project) {
        if (Status saved = brain::save_workspace_meta(store, *project); !saved.ok()) return saved;
      }
      for (const Json& thread : threads) {
        const records::stored::UpsertThreadArgs args{thread, std::nullopt, std::nullopt};
        if (Status saved = brain::save_brain_state(store, args); !saved.ok()) return saved;
      }
      return {};
    };
    auto answer = [](Status) { return gateway_done_result("workspace brain state saved"); };
    return on_brain_store(request.app, request.context, save, answer);
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> brain_upsert_thread_command(const RemoteRequest& request) {
  auto args = records::stored::read_upsert_thread_args(request.payload());
  if (!args.ok()) co_return gateway_error_result("Invalid workspace_brain_upsert_thread payload: " + args.error());
  auto work = [&request, args = std::move(args).value()]() -> GatewayCommandResult {
    auto save = [&args](brain::HistoryStore& store) { return brain::save_brain_state(store, args); };
    auto answer = [](Status) { return gateway_done_result("thread upserted"); };
    return on_brain_store(request.app, request.context, save, answer);
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

}  // namespace quorvex::gateway::remote
