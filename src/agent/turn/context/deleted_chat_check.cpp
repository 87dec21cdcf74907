#include "agent/turn/context/deleted_chat_check.h"

#include <system_error>

#include "brain/deleted_threads.h"
#include "paths/brain_paths.h"

namespace quorvex::turn {

bool chat_deleted(const ports::AppPaths& app, brain::HistoryStores& stores, const std::optional<std::string>& root,
                  std::string_view chat_id) {
  auto file = paths::workspace_history_db_path(app, root);
  if (!file.ok()) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(*file, error)) return false;
  auto store = stores.open(*file);
  if (!store.ok()) return false;
  auto deleted = brain::is_thread_deleted(**store, chat_id);
  return deleted.ok() && *deleted;
}

}  // namespace quorvex::turn
