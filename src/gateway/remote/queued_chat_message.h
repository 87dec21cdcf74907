#pragma once
// A message the phone sent while its chat's turn runs, as the chat's kept queue holds it and as the chat's
// window hears of it (`vantor://queue-chat-message`): the window queues it behind the running turn, as its
// composer queues one typed there, under the key the kept queue holds it by.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::gateway::remote {

// Where the message came from ("elsewhere": not the window's composer) and the folder it was sent for.
struct QueuedMessageOptions {
  std::string from;
  std::optional<std::string> workspace_root;
};
const records::RecordDescription<QueuedMessageOptions>& describe(records::Tag<QueuedMessageOptions>);

// One entry of a chat's kept queue.
struct QueuedMessageEntry {
  std::string key;
  std::string content;
  std::vector<Json> images;
  QueuedMessageOptions options;
  std::int64_t queued_at = 0;  // epoch milliseconds
};
const records::RecordDescription<QueuedMessageEntry>& describe(records::Tag<QueuedMessageEntry>);

// The payload of the event: the chat, the message's text, the entry kept and the folder it was sent for.
struct QueueChatMessageEvent {
  std::string thread_id;
  std::string text;
  QueuedMessageEntry entry;
  std::optional<std::string> workspace_root;
};
const records::RecordDescription<QueueChatMessageEvent>& describe(records::Tag<QueueChatMessageEvent>);

}  // namespace quorvex::gateway::remote
