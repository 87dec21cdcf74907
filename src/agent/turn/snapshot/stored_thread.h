#pragma once
// A stored chat thread as a new turn and the Roduzazed read it: its turns in order, each as what a stored turn
// says of itself. Read once from the thread the brain store gives (read_stored_thread in
// agent/turn/snapshot/turn_record.h); the readers of the prompt take these records.

#include <optional>
#include <string>
#include <vector>

#include "agent/file_edits/changes/file_edit_record.h"
#include "records/turn_policy.h"

namespace quorvex::turn {

// What a stored turn (a "turns" entry of a stored thread) says of itself. Members of the stored form of
// another kind than a text, object or list read as absent (a turn that is no object as the empty turn). The
// user's texts and the replies have CR LF made LF and are trimmed.
// A question the user answered in the turn (its card's prompt; empty when the stored answer names none)
// and what the user said.
struct StoredUserAnswer {
  std::string prompt;  // trimmed
  std::string answer;  // trimmed
  bool operator==(const StoredUserAnswer&) const = default;
};

struct StoredTurn {
  std::string id;          // exactly as stored
  bool completed = false;  // "completedAt" is a text
  // The trimmed metadata.status, else the turn's own "status" (the store spreads a turn's stored
  // metadata over the turn itself; a nested object counts first).
  std::string status;
  // kOrchestrator: metadata.roduzazedDriven true on the turn or its "userMessage".
  records::TurnDriver driver = records::TurnDriver::kUser;
  // metadata.roduzazedSlot of the turn, else of its "userMessage" (trimmed, not blank).
  std::optional<std::string> coding_slot;
  // metadata.liteInterject true on the turn, its "userMessage" or its user message.
  bool lite_interject = false;
  // The user message (the first "message" event of role "user", else "userMessage") says a proxy wrote it:
  // viaRoduzazed or humanProxy true, or actor "roduzazed".
  bool user_message_by_proxy = false;
  // The user message's non-empty metadata.modelContent, else its content: what the model was given.
  std::string user_text;
  // The user message's own content: what the user wrote.
  std::string user_content;
  // The texts of the assistant's "message" events not marked as reasoning and not blank, in order.
  std::vector<std::string> replies;
  // The last assistant content (role trimmed, any event type, not marked as reasoning, not blank) of
  // "rawEvents", else of "raw_events": the answer the next turn is told of, trimmed without other changes.
  std::string answer;
  // The completed changes of existing files the turn's events observed (creates left out), in order.
  std::vector<tools::wire::FileEditRecord> edits;
  // The answers the user gave to the turn's question cards, in order (blank ones left out): the answered
  // ask calls' result texts, read by the questions of their calls.
  std::vector<StoredUserAnswer> user_answers;

  // The last of the replies; "" without one.
  const std::string& last_reply() const {
    static const std::string kNone;
    return replies.empty() ? kNone : replies.back();
  }
};

struct StoredThread {
  std::vector<StoredTurn> turns;
};

}  // namespace quorvex::turn
