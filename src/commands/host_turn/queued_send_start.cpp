#include "commands/host_turn/queued_send_start.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "brain/history_stores.h"
#include "brain/queued_send_taking.h"
#include "commands/core/service_context.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

// The store of the chat the window keeps the queue of (where its queue writes go).
Result<std::shared_ptr<brain::HistoryStore>> chat_store(shell::App& app, const std::string& chat_id) {
  lanes::ChatLaneHost& lanes = lane_host(app);
  auto main_folder = [&lanes](std::string_view id) -> std::optional<std::string> {
    auto binding = lanes::binding_for_chat(lanes.lanes(), id);
    if (!binding) return std::nullopt;
    return binding->main.folder;
  };
  auto path = paths::chat_brain_db_path(lanes.paths(), main_folder, chat_id);
  if (!path.ok()) return Err(path);
  return history_stores(app).open(*path);
}

}  // namespace

std::optional<QueuedSendOfStart> queued_send_of(const records::HostChatTurnStartRequest& request) {
  if (!request.queued_send_key) return std::nullopt;
  QueuedSendOfStart queued{trimmed(request.thread_id), trimmed(*request.queued_send_key)};
  if (queued.chat_id.empty() || queued.key.empty()) return std::nullopt;
  return queued;
}

runtime::Task<Status> take_queued_send(shell::App& app, QueuedSendOfStart queued) {
  auto take = [&app, queued = std::move(queued)]() -> Status {
    auto store = chat_store(app, queued.chat_id);
    // A store that cannot be opened now leaves the start to fail on its own, as one that names no key does.
    if (!store.ok()) return {};
    if (!(*store)->mark_queued_send_taken(queued.key)) return Err(kQueuedSendTaken);
    return {};
  };
  co_return co_await app.runtime().run_blocking(std::move(take));
}

runtime::Task<void> let_queued_send_go(shell::App& app, QueuedSendOfStart queued) {
  auto drop = [&app, queued = std::move(queued)] {
    auto store = chat_store(app, queued.chat_id);
    if (store.ok()) (void)brain::drop_queued_send(**store, queued.chat_id, queued.key);
  };
  co_await app.runtime().run_blocking_to_end(std::move(drop));
}

}  // namespace quorvex::commands
