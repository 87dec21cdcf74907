// The provisional thread title at the start of a turn, and the topic-title job.
#include <utility>

#include "brain/thread_titles.h"
#include "agent/loop/opening/turn_opening.h"
#include "paths/brain_paths.h"

namespace quorvex::host_turn {
namespace {

struct TitleStep {
  std::optional<Json> stored_thread;  // the thread, when the provisional title was stored
  bool still_open = false;            // the title may still be replaced by a generated one
};

}  // namespace

runtime::Task<void> title_thread(HostTurnServices& services, HostTurnState& state) {
  auto db_path = paths::workspace_history_db_path(services.tools.paths, state.args.folder);
  if (!db_path.ok() || !services.stores) co_return;
  const std::string provisional = brain::collapse_whitespace(state.args.launch.text);
  const bool has_llm = state.args.launch.llm.has_value();
  auto store_title = [&services, &state, &db_path, &provisional, has_llm] {
    TitleStep step;
    auto store = services.stores->open(*db_path);
    if (!store.ok()) return step;
    if (auto saved = brain::save_generated_thread_title(**store, state.args.launch.thread_id, provisional); saved.ok())
      step.stored_thread = std::move(saved).value();
    if (has_llm) {
      auto open = brain::thread_title_is_placeholder(**store, state.args.launch.thread_id, provisional);
      step.still_open = open.ok() && *open;
    }
    return step;
  };
  TitleStep step = co_await services.tools.runtime.run_blocking(std::move(store_title));
  if (step.stored_thread && services.tools.events && services.tools.windows) {
    turn::emit_thread_meta_updated(*services.tools.events, *services.tools.windows, state.args.launch.window_label,
                                   *step.stored_thread);
  }
  if (!step.still_open) co_return;
  const records::HostTurnLlmOverlay& llm = *state.args.launch.llm;
  turn::TopicTitleSpawnRequest request;
  request.brain_db_path = *db_path;
  request.thread_id = state.args.launch.thread_id;
  request.user_text = state.args.launch.text;
  request.provisional_title = provisional;
  request.api_key = llm.api_key.value_or("");
  request.model = llm.model.value_or("");
  request.window_label = state.args.launch.window_label;
  request.endpoint = llm.endpoint;
  turn::spawn_topic_title(services.titles, std::move(request));
}

}  // namespace quorvex::host_turn
