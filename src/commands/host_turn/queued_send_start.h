#pragma once
// A window's turn start that sends a message of its chat's kept queue (the request's `queuedSendKey`):
// the message stays in the kept queue until its turn saves it to the chat, which takes it off in the
// same write (brain/queued_send_taking.h). The start takes the key on the chat's store first, so that a
// page reloaded meanwhile neither lists the message as waiting nor sends it again; a start that makes no
// chat turn of it lets it go from the queue, as the page's own send would have dropped it.

#include <optional>
#include <string>

#include "records/host_turn_records.h"
#include "runtime/runtime.h"
#include "shell/app.h"
#include "support/result.h"

namespace quorvex::commands {

inline constexpr const char* kQueuedSendTaken = "This queued message was sent already.";

// The chat (trimmed id) and the kept queue's entry (trimmed key) a start sends.
struct QueuedSendOfStart {
  std::string chat_id;
  std::string key;
};

// The entry the request names; none when it names none (or a blank key).
std::optional<QueuedSendOfStart> queued_send_of(const records::HostChatTurnStartRequest& request);

// Takes the key on the chat's store: kQueuedSendTaken when a start took it before. On the blocking pool.
runtime::Task<Status> take_queued_send(shell::App& app, QueuedSendOfStart queued);

// Drops the entry from the chat's kept queue: for a start that was refused, or went to the designer.
runtime::Task<void> let_queued_send_go(shell::App& app, QueuedSendOfStart queued);

}  // namespace quorvex::commands
