#pragma once
// A window's turn start that sends a message of its chat's kept queue (the request's `queuedSendKey`):
// the message stays in the kept queue until its turn saves it to the chat, which takes it off in the
// same write (brain/queued_send_taking.h). The start takes the key on the chat's store first, so that a
// page reloaded meanwhile neither lists the message as waiting nor sends it again. A start that is
// refused gives the key back: the message never left the kept queue, so it waits there again, listed
// to a page that loads and sendable by the next start. Only a start that hands the message on (to the
// designer) lets it go from the queue.
//
// The chat's store is the one its turn keeps its history in: its folder's, and for a chat without a
// folder whose start names one, that folder's (the turn binds the chat to it); the unbound store only
// for a chat that has and names none. The queue such a chat kept in the unbound store moves with it.

#include <optional>
#include <string>

#include "records/host_turn_records.h"
#include "runtime/runtime.h"
#include "shell/app.h"
#include "support/result.h"

namespace quorvex::commands {

inline constexpr const char* kQueuedSendTaken = "This queued message was sent already.";

// The chat (trimmed id) and the kept queue's entry (trimmed key) a start sends, and the folder the start
// names for a chat that has none (trimmed; none when blank).
struct QueuedSendOfStart {
  std::string chat_id;
  std::string key;
  std::optional<std::string> workspace_root;
};

// The entry the request names; none when it names none (or a blank key).
std::optional<QueuedSendOfStart> queued_send_of(const records::HostChatTurnStartRequest& request);

// For a chat without a folder whose start names one it may be bound to: copies the queue the chat kept in
// the unbound store to that folder's store, where its turn keeps it from now on; true then. Once the start
// has bound it (`bound_by_start`) and the binding is saved, the queue leaves the unbound store. Nothing for a
// chat with a folder, unless `bound_by_start` says the start has just bound it (again, once its turn has
// bound it: a write of the queue that reached the unbound store before follows it). On the blocking pool;
// a move that fails leaves the queue where it was.
runtime::Task<bool> move_queue_to_turn_store(shell::App& app, std::string chat_id, std::optional<std::string> root,
                                             bool bound_by_start = false);

// Takes the key on the chat's store: kQueuedSendTaken when a start took it before. On the blocking pool.
runtime::Task<Status> take_queued_send(shell::App& app, QueuedSendOfStart queued);

// Gives the key back on the chat's store, for a start that was refused: the entry stays where it is.
runtime::Task<void> give_back_queued_send(shell::App& app, QueuedSendOfStart queued);

// Drops the entry from the chat's kept queue: for a start that handed the message to the designer.
runtime::Task<void> let_queued_send_go(shell::App& app, QueuedSendOfStart queued);

}  // namespace quorvex::commands
