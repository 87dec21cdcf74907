#include "agent/loop/wake/context_seating.h"

#include "agent/loop/mise/mise_answer.h"

#include <filesystem>
#include <utility>

#include "agent/chat_terminal/sessions/terminal_board.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/turn/context/context_seats.h"
#include "agent/turn/context/current_versions_resync.h"
#include "agent/turn/context/current_versions_seat.h"
#include "agent/turn/context/path_notes.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/outcome/host_turn_llm_overlay.h"
#include "agent/turn/prompt/design_stance.h"
#include "agent/turn/prompt/turn_opening.h"
#include "agent/turn/rounds/thread_exchange_cache.h"
#include "agent/turn/rounds/tool_round_refresh.h"
#include "agent/workspace_tools/workspace_tool_services.h"
#include "browser/agent_browser.h"
#include "browser/chat/browser_chat_states.h"
#include "lanes/lane_reads.h"
#include "platform/host_platform_facts.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "workspace/workspace_map_mint.h"

namespace quorvex::host_turn {
namespace fs = std::filesystem;

turn::TurnPreparationHost preparation_host(const HostTurnServices& services) {
  turn::TurnPreparationHost host;
  if (services.tools.lanes) host.lanes = &services.tools.lanes->lanes();
  host.seating = services.seating;
  host.terminals = services.tools.terminals.get();
  if (std::shared_ptr<browser::AgentBrowser> agent_browser = services.tools.browser) {
    host.browser_working_tab = [agent_browser](std::string_view chat_id) -> std::optional<std::string> {
      if (!agent_browser->chats().chat_has_working_tab(chat_id)) return std::nullopt;
      return agent_browser->chats().working_tab(chat_id);
    };
    host.browser_tab_flag = [agent_browser](std::string_view chat_id) {
      return agent_browser->chats().chat_has_webmcp_tools(chat_id);
    };
  }
  return host;
}

turn::TurnWorldSources world_sources(const HostTurnServices& services) {
  turn::TurnWorldSources sources{services.tools.paths};
  sources.lanes = services.tools.lanes.get();
  sources.stores = services.stores.get();
  sources.seating = services.seating;
  sources.policies = services.tools.policies.get();
  return sources;
}

bool can_read_turn_files(const HostTurnServices& services) {
  return services.tools.lanes && services.tools.index_locks && services.tools.concern_snapshots;
}

tools::WorkspacePathsRead turn_paths_read(const HostTurnServices& services) {
  const tools::WorkspaceToolServices workspace{services.tools.paths, *services.tools.index_locks,
                                               *services.tools.concern_snapshots, services.tools.policies.get()};
  return tools::workspace_paths_read(workspace);
}

void resync_turn_current_versions(const HostTurnServices& services, HostTurnState& state) {
  if (!state.run.current_versions || !can_read_turn_files(services)) return;
  turn::resync_current_versions(turn_paths_read(services), *services.tools.lanes, state.args.launch.thread_id,
                                *state.run.current_versions);
}

bool step_budget_spent(const HostTurnState& state) {
  return driven_by_orchestrator(state.args) ? state.wake_index >= 31 : state.run.record.tool_count >= 150;
}

void prepare_tool_catalog(const HostTurnServices& services, HostTurnState& state) {
  const bool seated = turn::has_seated_versions(state.world, state.turn_messages, state.run.current_versions);
  turn::prepare_turn_tool_catalog(state.world, state.gates, state.args.launch.llm, driven_by_orchestrator(state.args),
                                  preparation_host(services), state.args.launch.window_label, step_budget_spent(state),
                                  seated);
}

void seat_terminal_board(const HostTurnServices& services, HostTurnState& state) {
  std::vector<terminal::TerminalSessionSummary> sessions;
  if (services.tools.terminals && state.args.launch.window_label) {
    if (auto host = services.tools.terminals->find(*state.args.launch.window_label))
      sessions = tools::agent_terminal_sessions(*host, state.args.launch.thread_id);
  }
  turn::reseat_terminal_status_board(
      state.world, tools::render_terminal_status_board(sessions, state.args.folder.value_or("")));
  state.request_terminal_board = std::move(sessions);
}

namespace {

struct MapQuery {
  std::string user;
  std::string assistant;
  std::vector<std::string> in_context;
};

MapQuery map_query(const HostTurnState& state) {
  std::vector<RoleText> texts;
  texts.reserve(state.world.messages.size());
  for (const auto& message : state.world.messages) texts.push_back(RoleText{message.role, message.content});
  auto [user, assistant] = find_last_user_and_assistant_text(texts);
  if (user.empty()) user = trimmed(state.user_content);
  if (assistant.empty()) assistant = state.world.previous_answer_text;
  MapQuery query{std::move(user), std::move(assistant), {}};
  const std::vector<std::string> cv_paths =
      state.run.current_versions ? tools::collect_current_versions_paths(*state.run.current_versions)
                                 : std::vector<std::string>{};
  query.in_context = turn::collect_turn_seated_versions(driven_by_orchestrator(state.args), cv_paths, state.world.messages,
                                                        state.turn_messages);
  return query;
}

}  // namespace

runtime::Task<void> reseat_turn_browser_live(HostTurnServices& services, HostTurnState& state) {
  const std::string chat = trimmed(state.args.launch.thread_id);
  if (chat.empty() || !services.tools.browser) {
    turn::unseat_browser_live(state.world);
    co_return;
  }
  auto minting = browser::mint_browser_live_text(*services.tools.browser, chat, state.args.cancel);
  const std::optional<std::string> text = co_await std::move(minting);
  turn::reseat_browser_live(state.world, text);
}

namespace {

// The workspace map minted for the turn's messages as they stand and seated (blocking: it reads the index
// and lists the folders, so it runs on the blocking pool).
void reseat_turn_workspace_map_blocking(HostTurnServices& services, HostTurnState& state) {
  turn::unseat_workspace_map(state.world);
  const std::string root = trimmed(state.args.folder.value_or(""));
  if (root.empty()) return;
  MapQuery query = map_query(state);
  std::vector<lanes::BoundFolder> attached;
  if (services.tools.lanes) {
    if (auto binding = lanes::binding_for_chat(services.tools.lanes->lanes(), state.args.launch.thread_id))
      attached = binding->attached;
  }
  TurnMapInputs inputs{root, std::move(attached), std::move(query.user), std::move(query.assistant),
                       std::move(query.in_context)};
  std::vector<std::string> folders{root};
  for (const lanes::BoundFolder& folder : inputs.attached) folders.push_back(folder.folder);
  inputs.folders_stamp = folders_stamp(services.tools.paths, services.tree_generations.get(), folders);
  auto mint = [&services](const TurnMapInputs& from) -> std::optional<std::string> {
    const std::string& root = from.root;
    const std::vector<lanes::BoundFolder>& attached = from.attached;
    std::error_code error;
    if (!fs::is_directory(root, error)) return std::nullopt;
    // An attached folder's files are shown by their whole paths: the form the file tools read them by,
    // which never clashes with the main folder's own "/README.md".
    auto mint_folder = [&](const fs::path& folder, bool attached_folder) {
      workspace::WorkspaceMapOptions options;
      options.label = folder.filename().string();
      options.in_context_paths = from.in_context;
      options.absolute_paths = attached_folder;
      return workspace::mint_workspace_map(services.tools.paths, *services.tools.concern_snapshots, folder,
                                           from.user, from.assistant, options, {}, services.tools.policies.get());
    };
    auto primary = mint_folder(root, false);
    if (!primary.ok()) return std::nullopt;
    std::string text = primary->workspace_file_tree;
    for (const lanes::BoundFolder& folder : attached) {
      if (!fs::is_directory(folder.folder, error)) continue;
      auto minted = mint_folder(folder.folder, true);
      if (!minted.ok()) continue;
      text += "\n\nATTACHED FOLDER: " + folder.folder + (folder.is_writable ? " (read+write)" : " (read-only)") +
              "\n\n" + minted->workspace_file_tree;
    }
    return text;
  };
  const std::optional<std::string> text = kept_or_minted(state.run.map_minted, std::move(inputs), mint);
  if (!text) return;
  const std::size_t head = std::min(state.world.turn_start_mark, state.world.messages.size());
  for (std::size_t i = 0; i < head; ++i) {
    if (state.world.messages[i].context_slot == llm::kWorkspaceMapSlot) return;
  }
  turn::reseat_workspace_map(state.world, *text);
}

}  // namespace

runtime::Task<void> reseat_turn_workspace_map(HostTurnServices& services, HostTurnState& state) {
  co_await services.tools.runtime.run_blocking([&services, &state] { reseat_turn_workspace_map_blocking(services, state); });
}

void announce_provider_request(HostTurnServices& services, HostTurnState& state, bool provider_wait) {
  if (driven_by_orchestrator(state.args)) turn::reseat_kind9_in_tail(state.world, state.world.turn_state_note);
  turn::normalize_tail_messages(state.world, driven_by_orchestrator(state.args));
  feed::MintedRequestEvent minted;
  minted.model = state.world.model;
  if (provider_wait) minted.provider_wait = true;
  emit_feed(services, state, feed::build_minted_request_event(minted));
}

runtime::Task<void> seat_context(HostTurnServices& services, HostTurnState& state, SeatingMoment moment) {
  const HostTurnArgs& args = state.args;
  turn::TurnWorld& world = state.world;
  const turn::TurnWorldSources sources = world_sources(services);
  const turn::TurnPreparationHost host = preparation_host(services);

  // The conversation again: rebuilt from the thread's store and the user message while the turn has no
  // re-used head, then the carried exchanges before the user message. A turn on a re-used head keeps its
  // opening, so its instruction files and memories are not read again only to be dropped.
  auto rebuild = [&] {
    if (world.turn_start_mark == 0) {
      auto read = [&](turn::OpeningReads* reads) {
        return turn::collect_instruction_files_and_memories(
            sources, args.launch.thread_id, args.folder, driven_by_orchestrator(args), world.coding_slot.value_or(""),
            args.launch.text, state.message_images, state.model_text, reads);
      };
      std::optional<records::ChatBinding> binding;
      if (services.tools.lanes) binding = lanes::binding_for_chat(services.tools.lanes->lanes(), args.launch.thread_id);
      world.opening_input = kept_or_read_opening(state.run.opening_kept, services.tree_generations.get(),
                                                 trimmed(args.folder.value_or("")), binding, read);
    } else {
      world.opening_input.reset();
    }
    turn::prepare_turn_workspace(world, state.gates, host, driven_by_orchestrator(args), args.launch.llm);
    turn::build_turn_conversation(world, turn::StoredThreadSource{services.tools.paths, *services.stores},
                                  args.folder, args.launch.thread_id, driven_by_orchestrator(args), args.launch.text,
                                  state.message_images, state.model_text, services.facts);
  };
  // After a tool round the map is minted again for the rebuilt messages in the same trip to the
  // blocking pool, rather than coming back to a worker only to go there once more.
  const bool remint = moment == SeatingMoment::AfterToolRound;
  auto rebuild_and_remint = [&] {
    rebuild();
    if (!state.history.empty()) turn::insert_before_last_user_message(world, state.history);
    prepare_tool_catalog(services, state);
    if (remint) reseat_turn_workspace_map_blocking(services, state);
    // What the request seats as the files' truth is what is on disk now.
    resync_turn_current_versions(services, state);
  };
  co_await services.tools.runtime.run_blocking(std::move(rebuild_and_remint));

  std::optional<records::CurrentVersionsDeposit> last_seated;
  turn::reseat_current_versions(world.messages, world.turn_start_mark, state.run.current_versions,
                                !driven_by_orchestrator(args), last_seated);
  co_await reseat_turn_browser_live(services, state);
  seat_terminal_board(services, state);

  // The turn's own messages come back after the rebuilt opening.
  const auto today = platform::local_date_time_at(std::chrono::system_clock::now());
  const std::string date_line = today ? turn::render_user_datetime(*today) : std::string();
  turn::ToolRoundRefresh refresh{state.notes_merge_pending,
                                 state.tail_refresh_pending,
                                 state.run.path_notes,
                                 state.run.pending_path_notes,
                                 !driven_by_orchestrator(args),
                                 {},
                                 turn::ToolExchangeRecords{state.turn_messages, state.calls_by_id,
                                                           state.called_with_parsed_calls, state.compacted_groups},
                                 state.run.file_write_rounds < 2 ? std::optional(state.run.turn_seats)
                                                                 : std::nullopt,
                                 date_line};
  turn::refresh_tail_after_tool_round(world, refresh);

  if (state.run.mise) {
    turn::seat_design_stance(world, render_mise_stance(*state.run.mise), state.wake_index,
                             state.run.file_write_rounds < 2);
  }
  turn::enforce_step_budget(world, driven_by_orchestrator(args), state.wake_index, state.run.record.tool_count, date_line);
  announce_provider_request(services, state, false);
}

}  // namespace quorvex::host_turn
