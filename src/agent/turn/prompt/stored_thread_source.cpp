#include "agent/turn/prompt/stored_thread_source.h"

#include "brain/thread_load.h"
#include "paths/brain_paths.h"
#include "agent/turn/snapshot/turn_record.h"

namespace quorvex::turn {

namespace {

template <class Load>
std::optional<StoredThread> load_from_store(const StoredThreadSource& source, const std::optional<std::string>& root,
                                            Load load) {
  auto path = paths::workspace_history_db_path(source.paths, root);
  if (!path.ok()) return std::nullopt;
  auto store = source.stores.open(*path);
  if (!store.ok()) return std::nullopt;
  auto connection = (*store)->reader();
  if (!connection.ok()) return std::nullopt;
  auto thread = load(*connection);
  if (!thread.ok() || !*thread) return std::nullopt;
  return read_stored_thread(**thread);
}

}  // namespace

std::optional<StoredThread> load_turn_thread(const StoredThreadSource& source, const std::optional<std::string>& root,
                                             std::string_view thread_id) {
  return load_from_store(source, root, [&](sqlite::Connection& connection) {
    return brain::load_thread_with_turns(connection, thread_id);
  });
}

std::optional<StoredThread> load_turn_thread_before(const StoredThreadSource& source,
                                                    const std::optional<std::string>& root,
                                                    std::string_view thread_id, std::string_view turn_id) {
  return load_from_store(source, root, [&](sqlite::Connection& connection) {
    return brain::load_thread_with_turn_before(connection, thread_id, turn_id);
  });
}

}  // namespace quorvex::turn
