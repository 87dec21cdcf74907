#include "commands/host_turn/queued_send_start.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "brain/history_stores.h"
#include "brain/kept_queue_move.h"
#include "brain/queued_send_taking.h"
#include "commands/core/service_context.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "support/diag.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

std::optional<std::string> named_root(const std::optional<std::string>& root) {
  if (!root) return std::nullopt;
  std::string given = trimmed(*root);
  if (given.empty()) return std::nullopt;
  return given;
}

// The folder whose store keeps the chat's history at this start: its bound folder, else the one the start
// names when the chat may be bound to it (as its turn binds it), else none (the unbound store).
std::optional<std::string> turn_folder(lanes::ChatLaneHost& lanes, const std::string& chat_id,
                                       const std::optional<std::string>& root) {
  if (auto binding = lanes::binding_for_chat(lanes.lanes(), chat_id); binding && !trimmed(binding->main.folder).empty()) {
    return binding->main.folder;
  }
  if (!root || !lanes::check_chat_folder_resolves(lanes.lanes(), chat_id, root).ok()) return std::nullopt;
  return root;
}

Result<std::shared_ptr<brain::HistoryStore>> store_of(shell::App& app, const std::optional<std::string>& folder) {
  auto path = paths::workspace_history_db_path(lane_host(app).paths(), folder);
  if (!path.ok()) return Err(path);
  return history_stores(app).open(*path);
}

// The store of the chat's turn (where its queue lives).
Result<std::shared_ptr<brain::HistoryStore>> chat_store(shell::App& app, const QueuedSendOfStart& queued) {
  return store_of(app, turn_folder(lane_host(app), queued.chat_id, queued.workspace_root));
}

}  // namespace

std::optional<QueuedSendOfStart> queued_send_of(const records::HostChatTurnStartRequest& request) {
  if (!request.queued_send_key) return std::nullopt;
  QueuedSendOfStart queued{trimmed(request.thread_id), trimmed(*request.queued_send_key),
                           named_root(request.workspace_root)};
  if (queued.chat_id.empty() || queued.key.empty()) return std::nullopt;
  return queued;
}

runtime::Task<bool> move_queue_to_turn_store(shell::App& app, std::string chat_id, std::optional<std::string> root,
                                             bool bound_by_start) {
  chat_id = trimmed(chat_id);
  root = named_root(root);
  if (chat_id.empty() || !root) co_return false;
  auto move = [&app, &chat_id, &root, bound_by_start] {
    lanes::ChatLaneHost& lanes = lane_host(app);
    const auto binding = lanes::binding_for_chat(lanes.lanes(), chat_id);
    const bool has_folder = binding && !trimmed(binding->main.folder).empty();
    if (has_folder && !bound_by_start) return false;
    std::optional<std::string> folder = turn_folder(lanes, chat_id, root);
    if (!folder) return false;
    auto from = store_of(app, std::nullopt);
    auto to = store_of(app, folder);
    if (!from.ok() || !to.ok()) return true;
    // Before its start the chat is unbound still: its queue is copied, the unbound store's staying the one
    // a page reads. Once the start has bound it, and the binding is saved (a crash after this finds the
    // chat in its folder), the queue leaves the unbound store.
    brain::KeptQueueMove how = brain::KeptQueueMove::kCopy;
    if (bound_by_start && lanes.lanes().saves.wait_saved().ok()) how = brain::KeptQueueMove::kMove;
    if (Status moved = brain::move_kept_queue(**from, **to, chat_id, how); !moved.ok()) {
      diag::line(diag::kDesktop, "the kept queue of " + chat_id + " stayed in the unbound store: " + moved.error());
    }
    return true;
  };
  co_return co_await app.runtime().run_blocking(std::move(move));
}

runtime::Task<Status> take_queued_send(shell::App& app, QueuedSendOfStart queued) {
  auto take = [&app, queued = std::move(queued)]() -> Status {
    auto store = chat_store(app, queued);
    // A store that cannot be opened now leaves the start to fail on its own, as one that names no key does.
    if (!store.ok()) return {};
    if (!(*store)->mark_queued_send_taken(queued.key)) return Err(kQueuedSendTaken);
    return {};
  };
  co_return co_await app.runtime().run_blocking(std::move(take));
}

runtime::Task<void> give_back_queued_send(shell::App& app, QueuedSendOfStart queued) {
  auto give_back = [&app, queued = std::move(queued)] {
    auto store = chat_store(app, queued);
    if (store.ok()) (*store)->release_queued_send(queued.key);
  };
  co_await app.runtime().run_blocking_to_end(std::move(give_back));
}

runtime::Task<void> let_queued_send_go(shell::App& app, QueuedSendOfStart queued) {
  auto drop = [&app, queued = std::move(queued)] {
    auto store = chat_store(app, queued);
    if (store.ok()) (void)brain::drop_queued_send(**store, queued.chat_id, queued.key);
  };
  co_await app.runtime().run_blocking_to_end(std::move(drop));
}

}  // namespace quorvex::commands
