#include "commands/brain/brain_thread_commands.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "brain/history_stores.h"
#include "browser/agent_browser.h"
#include "browser/captures/kept_capture_previews.h"
#include "brain/conversation_feed.h"
#include "brain/roduzazed_unit_threads.h"
#include "brain/thread_create.h"
#include "brain/thread_delete.h"
#include "brain/thread_list.h"
#include "brain/thread_load.h"
#include "brain/thread_meta_update.h"
#include "brain/thread_truncate.h"
#include "brain/whiteboard_tombstone.h"
#include "brain/workspace_meta_writes.h"
#include "commands/brain/brain_command_frame.h"
#include "commands/brain/brain_store_paths.h"
#include "commands/brain/closing_chat_turns.h"
#include "commands/lanes/lane_saved_answer.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "agent/loop/state/turns_in_flight.h"
#include "agent/turn/rounds/thread_exchange_cache.h"
#include "agent/turn/live_reads/running_record_reads.h"
#include "agent/turn/snapshot/live_turns.h"
#include "agent/turn/snapshot/turn_record.h"
#include "desk/brain_notify_events.h"
#include "desk/desk_chats.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_reads.h"
#include "records/stored/brain_thread_args.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "support/text.h"

namespace quorvex::commands {
namespace fs = std::filesystem;
using records::stored::ArchiveRoduzazedUnitsArgs;
using records::stored::CreateThreadArgs;
using records::stored::DeleteThreadsArgs;
using records::stored::RoduzazedUnitBind;
using records::stored::TombstoneWhiteboardArgs;
using records::stored::TruncateAfterArgs;
using records::stored::TruncateThreadArgs;
using records::stored::UpdateThreadMetaArgs;

namespace {

// A thread whose stored turns were cut no longer continues the exchange its last turn left in the process:
// that exchange still holds what was cut, so the next turn opens from the thread as stored.
void forget_carried_exchange(std::string_view thread_id) { turn::thread_exchange_cache().forget(thread_id); }

using desk::member_or;

// Takes `registry`; the window database of the call.
Result<fs::path> window_store(shell::InvokeCall& call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (!registry.ok()) return Err(registry);
  return registry::window_brain_db_path(**registry, call.window_label);
}

// Takes `registry` and `lanes` (the chat rule needs only the lanes).
Result<std::shared_ptr<lanes::ChatLaneHost>> take_registry_lanes(shell::InvokeCall& call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (!registry.ok()) return Err(registry);
  return take_state<lanes::ChatLaneHost>(call, "lanes");
}

// Registry, lanes, then the chat database of the thread.
Result<std::pair<fs::path, std::string>> thread_store_of_call(shell::InvokeCall& call, const std::string& thread_id) {
  auto lanes = take_registry_lanes(call);
  if (!lanes.ok()) return Err(lanes);
  auto path = chat_brain_db_path(**lanes, thread_id);
  if (!path.ok()) return Err(path);
  return std::pair{*path, thread_id};
}

runtime::Task<void> set_archive_status(shell::InvokeCall call, ArchiveThreadArgs args, bool unarchive) {
  auto lanes = take_registry_lanes(call);
  if (reject_on_error(call, lanes)) co_return;
  auto controller = take_state<orchestrator::table::OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) co_return;

  auto path = chat_brain_db_path(**lanes, args.thread_id);
  if (reject_on_error(call, path)) co_return;
  std::set<std::string> live = orchestrator::table::live_orchestrator_job_ids(**controller);

  auto job = [id = args.thread_id, id_b = args.thread_id_b.value_or(""), job = args.roduzazed_job_id.value_or(""),
              unarchive, at = args.updated_at, live = std::move(live)](brain::HistoryStore& store) {
    return brain::set_thread_archive_status(store, id, id_b, job, unarchive, at, live);
  };
  auto changed = co_await run_brain_job(call, *path, std::move(job));
  if (changed.ok()) {
    // An archived chat's running turn ends now; its stopped turn is kept in the chat, archived.
    if (!unarchive) co_await stop_turns_of_closed_chats(*call.app, *changed);
    desk::emit_thread_status_changed(event_sink(*call.app), *changed, unarchive ? "active" : "archived",
                                    args.updated_at);
  }
  respond_command_result(call, changed);
}

// A turn of the thread still running here is read back as running: the record it keeps as it goes is
// marked cut off only for a process that ends without storing its end. Nothing is parsed otherwise.
std::string shown_as_running(std::string text, std::string_view thread_id, bool feed) {
  const std::optional<std::string> running = turn::live_turn_of_thread(thread_id);
  if (!running) return text;
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return text;
  const auto of_turn = [&](const Json& holder, const char* key) {
    const auto id = holder.find(key);
    return id != holder.end() && id->is_string() && *id == *running;
  };
  if (feed && value.is_array()) {
    std::erase_if(value.get_ref<Json::array_t&>(), [&](const Json& item) {
      return item.is_object() && of_turn(item, "turnId") && turn::is_silent_cut_off(item, host_turn::kCutOffAtQuit);
    });
    for (Json& item : value)
      if (item.is_object() && of_turn(item, "turnId")) turn::unmark_running_event(item, host_turn::kCutOffAtQuit);
  } else if (!feed && value.is_object() && value["turns"].is_array()) {
    for (Json& stored : value["turns"])
      if (stored.is_object() && of_turn(stored, "id")) turn::unmark_running_turn(stored, host_turn::kCutOffAtQuit);
  } else {
    return text;
  }
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The chat as read, with its browser steps' kept capture previews (browser/captures/kept_capture_previews.h);
// as read when the app has no agent browser. Blocking.
std::string with_previews(std::string text, const std::shared_ptr<browser::AgentBrowser>& agent_browser) {
  if (!agent_browser) return text;
  return browser::with_kept_capture_previews(std::move(text), agent_browser->process());
}

}  // namespace

runtime::Task<void> brain_load_index(shell::InvokeCall call) {
  auto path = window_store(call);
  if (reject_on_error(call, path)) co_return;
  auto job = [](brain::HistoryStore& store) -> Result<Json> {
    auto index = brain::list_brain_threads(store);
    if (!index.ok()) return Err(index);
    return brain::brain_index_json(*index);
  };
  respond_command_result(call, co_await run_brain_job(call, *path, std::move(job)));
}

runtime::Task<void> brain_load_thread(shell::InvokeCall call, std::string thread_id) {
  auto store = thread_store_of_call(call, thread_id);
  if (reject_on_error(call, store)) co_return;
  auto job = [id = store->second, agent_browser = call.app->state().try_get<browser::AgentBrowser>()](
                 brain::HistoryStore& store) -> Result<JsonText> {
    auto db = store.reader();
    if (!db.ok()) return Err(db.error(), db.error_kind());
    auto text = brain::load_thread_text(*db, id);
    if (!text.ok()) return Err(text);
    return JsonText{with_previews(shown_as_running(std::move(text).value(), id, false), agent_browser)};
  };
  respond_command_result(call, co_await run_brain_job(call, store->first, std::move(job)));
}

runtime::Task<void> brain_load_feed(shell::InvokeCall call, std::string thread_id) {
  auto store = thread_store_of_call(call, thread_id);
  if (reject_on_error(call, store)) co_return;
  auto job = [id = store->second, agent_browser = call.app->state().try_get<browser::AgentBrowser>()](
                 brain::HistoryStore& store) -> Result<JsonText> {
    auto text = brain::load_conversation_feed_text(store, id);
    if (!text.ok()) return Err(text);
    return JsonText{with_previews(shown_as_running(std::move(text).value(), id, true), agent_browser)};
  };
  respond_command_result(call, co_await run_brain_job(call, store->first, std::move(job)));
}

runtime::Task<void> brain_create_thread(shell::InvokeCall call, CreateThreadArgs args) {
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;

  const std::string folder = trimmed(args.folder);
  if (folder.empty()) {
    call.responder.reject_message("Chat create requires a folder (lane bind).");
    co_return;
  }
  auto target = folder_brain_db_path((*lanes)->paths(), folder);
  if (reject_on_error(call, target)) co_return;

  std::optional<Json> source;
  const std::string fork_id = trimmed(args.fork_from_thread_id.value_or(""));
  if (!fork_id.empty()) {
    auto binding = lanes::binding_for_chat((*lanes)->lanes(), fork_id);
    if (!binding) {
      call.responder.reject_message("Fork source `" + fork_id +
                                    "` has no folder bind. Cannot clone from an unbound chat.");
      co_return;
    }
    // The source may lie in another workspace's store.
    auto source_path = folder_brain_db_path((*lanes)->paths(), binding->main.folder);
    if (reject_on_error(call, source_path)) co_return;
    auto load = [fork_id](brain::HistoryStore& store) -> Result<Json> {
      auto thread = brain::load_stored_thread(store, fork_id);
      if (!thread.ok()) return Err(thread);
      if (!thread->has_value()) return Err("fork source thread not found: " + fork_id);
      return std::move(**thread);
    };
    auto loaded = co_await run_brain_job(call, *source_path, std::move(load));
    if (reject_on_error(call, loaded)) co_return;
    source = std::move(loaded).value();
  }

  auto create = [args = args, source = std::move(source)](brain::HistoryStore& store) {
    return brain::create_thread(store, args, source);
  };
  auto created = co_await run_brain_job(call, *target, std::move(create));
  if (reject_on_error(call, created)) co_return;
  const Json id = member_or(*created, "id", nullptr);
  if (!id.is_string()) {
    call.responder.reject_message("create_thread returned no id");
    co_return;
  }
  auto bound = lanes::bind_chat_folder((*lanes)->lanes(), id.get<std::string>(), folder);
  if (reject_on_error(call, bound)) co_return;

  desk::emit_thread_created(event_sink(*call.app), *created, folder);
  respond_once_lanes_saved(call, (*lanes)->lanes(), created);
}

runtime::Task<void> brain_update_thread_meta(shell::InvokeCall call, UpdateThreadMetaRequest request) {
  const UpdateThreadMetaArgs& args = request.args;
  auto lanes = take_registry_lanes(call);
  if (reject_on_error(call, lanes)) co_return;

  const Json id = member_or(args.thread, "id", nullptr);
  auto path = chat_brain_db_path(**lanes, id.is_string() ? id.get<std::string>() : std::string());
  if (reject_on_error(call, path)) co_return;

  // Whatever the store answered goes out with the event; a job that never finished sends none.
  std::optional<Result<Json>> outcome;
  auto set_aside = std::make_shared<std::vector<sqlite::SetAsideStore>>();
  try {
    auto job = [&owner = history_stores(*call.app), path = *path, thread = args.thread,
                base = std::move(request.queued_sends_base), set_aside] {
      return brain::run_on_sound_brain(owner, path, *set_aside, [&](brain::HistoryStore& store) {
        return brain::update_thread_meta(store, thread, base);
      });
    };
    outcome = co_await call.app->runtime().run_blocking(std::move(job));
  } catch (const std::exception& error) {
    announce_stores_set_aside(call, *set_aside);
    call.responder.reject_message(error.what());
    co_return;
  }
  announce_stores_set_aside(call, *set_aside);
  // The windows hear of the thread as saved; a save that failed changed nothing to tell.
  if (outcome->ok()) desk::emit_thread_meta_updated(event_sink(*call.app), outcome->value());
  respond_command_result(call, *outcome);
}

runtime::Task<void> brain_tombstone_whiteboard(shell::InvokeCall call, TombstoneWhiteboardArgs args) {
  auto lanes = take_registry_lanes(call);
  if (reject_on_error(call, lanes)) co_return;
  const std::string thread_id = trimmed(args.thread_id);
  auto path = chat_brain_db_path(**lanes, thread_id);
  if (reject_on_error(call, path)) co_return;

  auto job = [args = args](brain::HistoryStore& store) {
    return brain::update_whiteboard_raw_event_metadata(store, args);
  };
  auto body = co_await run_brain_job(call, *path, std::move(job));
  if (body.ok()) {
    desk::emit_thread_body_changed(event_sink(*call.app), desk::BodyChange::kUpdated, thread_id, *body, false);
  }
  respond_command_result(call, body);
}

runtime::Task<void> brain_save_thread_map(shell::InvokeCall call, Json map) {
  auto path = window_store(call);
  if (reject_on_error(call, path)) co_return;
  auto job = [map = std::move(map)](brain::HistoryStore& store) { return brain::save_tab_thread_map(store, map); };
  respond_command_result(call, co_await run_brain_job(call, *path, std::move(job)));
}

runtime::Task<void> brain_save_workspace_meta(shell::InvokeCall call, Json project) {
  auto path = window_store(call);
  if (reject_on_error(call, path)) co_return;
  auto job = [project = std::move(project)](brain::HistoryStore& store) {
    return brain::save_workspace_meta(store, project);
  };
  respond_command_result(call, co_await run_brain_job(call, *path, std::move(job)));
}

runtime::Task<void> brain_delete_threads(shell::InvokeCall call, DeleteThreadsArgs args) {
  auto lanes = take_registry_lanes(call);
  if (reject_on_error(call, lanes)) co_return;

  std::optional<std::string> first_id;
  for (const std::string& id : args.thread_ids) {
    if (!trimmed(id).empty()) {
      first_id = trimmed(id);
      break;
    }
  }
  Result<fs::path> path = Err("");
  if (first_id) {
    path = chat_brain_db_path(**lanes, *first_id);
  } else {
    auto registry = take_state<registry::AppRegistry>(call, "registry");
    if (reject_on_error(call, registry)) co_return;
    path = registry::window_brain_db_path(**registry, call.window_label);
  }
  if (reject_on_error(call, path)) co_return;
  // Fetched by type: start-up always registers the controller.
  std::set<std::string> live =
      orchestrator::table::live_orchestrator_job_ids(call.app->state().get<orchestrator::table::OrchestratorHostController>());

  std::optional<Json> map = args.tab_thread_map;
  if (map && map->is_null()) map.reset();
  auto job = [args = args, map = std::move(map), live = std::move(live)](brain::HistoryStore& store) {
    return brain::delete_brain_threads(store, args.thread_ids, map, args.roduzazed_job_id, args.thread_id_b,
                                       live);
  };
  auto deleted = co_await run_brain_job(call, *path, std::move(job));
  if (deleted.ok()) {
    // A deleted chat's running turn ends now; the store keeps nothing it stores on its way out.
    co_await stop_turns_of_closed_chats(*call.app, *deleted);
    desk::emit_threads_deleted(event_sink(*call.app), *deleted);
  }
  respond_command_result(call, deleted);
}

runtime::Task<void> brain_truncate_thread(shell::InvokeCall call, TruncateThreadArgs args) {
  auto path = window_store(call);
  if (reject_on_error(call, path)) co_return;

  auto truncate = [args = args](brain::HistoryStore& store) { return brain::truncate_thread(store, args); };
  auto thread = co_await run_brain_job(call, *path, std::move(truncate));
  if (reject_on_error(call, thread)) co_return;
  forget_carried_exchange(args.thread_id);

  // The feed is read from the window's store as it is now.
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto feed_path = registry::window_brain_db_path(**registry, call.window_label);
  if (reject_on_error(call, feed_path)) co_return;
  auto read_feed = [id = args.thread_id, agent_browser = call.app->state().try_get<browser::AgentBrowser>()](
                       brain::HistoryStore& store) -> Result<std::vector<Json>> {
    auto feed = brain::load_conversation_feed(store, id);
    if (feed.ok() && agent_browser) browser::add_kept_capture_previews(*feed, agent_browser->process());
    return feed;
  };
  auto feed = co_await run_brain_job(call, *feed_path, std::move(read_feed));
  if (reject_on_error(call, feed)) co_return;

  desk::emit_thread_body_changed(event_sink(*call.app), desk::BodyChange::kTruncated, args.thread_id, *thread, Json(*feed));
  respond_command_result(call, thread);
}

runtime::Task<void> brain_truncate_after(shell::InvokeCall call, TruncateAfterArgs args) {
  auto lanes = take_registry_lanes(call);
  if (reject_on_error(call, lanes)) co_return;
  auto path = chat_brain_db_path(**lanes, args.thread_id);
  if (reject_on_error(call, path)) co_return;

  auto job = [args = args](brain::HistoryStore& store) { return brain::truncate_thread_after(store, args); };
  auto cut = co_await run_brain_job(call, *path, std::move(job));
  if (cut.ok()) {
    forget_carried_exchange(args.thread_id);
    desk::emit_thread_body_changed(event_sink(*call.app), desk::BodyChange::kTruncated, args.thread_id, *cut, true);
  }
  respond_command_result(call, cut);
}

runtime::Task<void> brain_archive_thread(shell::InvokeCall call, ArchiveThreadArgs args) {
  return set_archive_status(std::move(call), std::move(args), false);
}

runtime::Task<void> brain_unarchive_thread(shell::InvokeCall call, ArchiveThreadArgs args) {
  return set_archive_status(std::move(call), std::move(args), true);
}

runtime::Task<void> brain_archive_roduzazed_units(shell::InvokeCall call, ArchiveRoduzazedUnitsArgs args) {
  auto lanes = take_registry_lanes(call);
  if (reject_on_error(call, lanes)) co_return;
  auto controller = take_state<orchestrator::table::OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) co_return;

  // Units grouped by store, each group in the order of the units.
  std::vector<std::pair<fs::path, std::vector<RoduzazedUnitBind>>> groups;
  for (const RoduzazedUnitBind& unit : args.units) {
    auto path = chat_brain_db_path(**lanes, unit.thread_id);
    if (reject_on_error(call, path)) co_return;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == *path; });
    if (group == groups.end()) group = groups.insert(groups.end(), {*path, {}});
    group->second.push_back(unit);
  }
  std::set<std::string> live = orchestrator::table::live_orchestrator_job_ids(**controller);
  std::vector<fs::path> stores;
  for (const auto& group : groups) stores.push_back(group.first);

  auto job = [groups = std::move(groups), at = args.updated_at,
              live = std::move(live)](const brain::OpenHistoryStores& open) -> Result<std::vector<std::string>> {
    std::vector<std::string> archived;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      auto ids = brain::archive_roduzazed_units(*open[i], groups[i].second, at, live);
      if (!ids.ok()) return Err(ids);
      archived.insert(archived.end(), ids->begin(), ids->end());
    }
    return archived;
  };
  auto archived = co_await run_brain_job(call, std::move(stores), std::move(job));
  if (archived.ok()) co_await stop_turns_of_closed_chats(*call.app, *archived);
  if (archived.ok()) desk::emit_thread_status_changed(event_sink(*call.app), *archived, "archived", args.updated_at);
  respond_command_result(call, archived);
}

}  // namespace quorvex::commands
