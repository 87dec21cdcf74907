#include "agent/turn/prompt/stored_thread_source.h"

#include "brain/thread_load.h"
#include "paths/brain_paths.h"

namespace quorvex::turn {

std::optional<Json> load_turn_thread(const StoredThreadSource& source, const std::optional<std::string>& root,
                                     std::string_view thread_id) {
  auto path = paths::workspace_history_db_path(source.paths, root);
  if (!path.ok()) return std::nullopt;
  auto store = source.stores.open(*path);
  if (!store.ok()) return std::nullopt;
  auto connection = (*store)->reader();
  if (!connection.ok()) return std::nullopt;
  auto thread = brain::load_thread_with_turns(*connection, thread_id);
  if (!thread.ok()) return std::nullopt;
  return std::move(thread).value();
}

}  // namespace quorvex::turn
