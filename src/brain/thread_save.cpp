#include "brain/thread_save.h"

#include "brain/brain_open.h"
#include "brain/deleted_threads.h"
#include "brain/history_store.h"
#include "brain/thread_writer.h"
#include "brain/workspace_meta_writes.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

bool given(const std::optional<Json>& value) { return value.has_value() && !value->is_null(); }

}  // namespace

Status save_brain_state(HistoryStore& store,
                        const records::stored::UpsertThreadArgs& args) {
  const Json& thread = args.thread;
  auto id = thread.is_object() ? thread.find("id") : thread.end();
  if (!thread.is_object() || id == thread.end() || !id->is_string() ||
      trim_white_space(id->get_ref<const std::string&>()).empty()) {
    return Err("thread.id is required");
  }

  auto connection = store.writer();
  if (!connection.ok()) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return transaction.begun();

  // A device's save of a chat deleted since it read it leaves the chat deleted; the rest of the save stands.
  const bool deleted = refuse_deleted_thread(*connection, id->get_ref<const std::string&>(), "thread");
  Status st = deleted ? Status() : write_thread_row(*connection, thread);
  if (st.ok() && given(args.tab_thread_map)) st = replace_tab_thread_map(*connection, *args.tab_thread_map);
  if (st.ok() && given(args.project)) st = save_meta_value(*connection, "workspace", *args.project);
  return transaction.commit_or_rollback(std::move(st));
}

}  // namespace quorvex::brain
