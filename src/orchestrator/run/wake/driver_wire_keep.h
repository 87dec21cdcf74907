#pragma once
// The driver's message texts kept from wake to wake of one job run. Every wake builds the driver's
// messages afresh from the session, whose turns only grow, so most of a wake's messages read as the last
// wake's did: each of them is lent the wire text the last wake wrote of its twin (the same role and
// content), and the request body writes only what is new. A lent text is used only while it still reads
// as its message (message_wire_text.h), so a twin that differs in a field the wire reads is written anew.
//
//   keep.lend(run.messages);   // after the messages are built
//   keep.keep(run.messages);   // once their wire texts are written for a request
//
// The run loop's wake and the lookahead wake beside a coding turn share one keep; it takes a lock.

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "llm/message_wire_text.h"
#include "llm/provider_chat_message.h"

namespace quorvex::orchestrator::run {

class DriverWireKeep {
 public:
  // Gives each message without a text that holds the kept text of a message of the same role and content.
  void lend(std::span<const llm::ProviderChatMessage> messages) const;
  // Keeps the messages' wire texts in place of those kept before.
  void keep(std::span<const llm::ProviderChatMessage> messages);

 private:
  mutable std::mutex mutex_;
  // By the hash of a message's role and content; twins of one hash share the bucket.
  std::unordered_multimap<std::size_t, std::shared_ptr<const llm::KeptWireText>> texts_;
};

}  // namespace quorvex::orchestrator::run
