#pragma once
// The hand-offs of a wake decision on their way to the coding agents: taken out of the decision,
// collapsed to one for coding agent A, prefixed with the issues that must be resolved first, joined
// for the dispatch gate, and the replies of a parallel send recorded in the session.

#include <optional>
#include <string>
#include <vector>

#include "orchestrator/records/pending_flight.h"
#include "orchestrator/records/session_record.h"
#include "orchestrator/records/turn_receipt.h"
#include "support/json.h"

namespace quorvex::orchestrator {

// The decision of a wake turn that the run loop acts on.
struct WakeAction {
  std::string action;  // "done", "blocked", "message" or "parallel_message"
  std::vector<PendingHandoff> handoffs;
};

// A copy of the hand-offs of a "message" or "parallel_message" decision that has some; else none.
std::optional<std::vector<PendingHandoff>> handoffs_of_action(const WakeAction& action);

// One text: "" for none, the trimmed text of a single one, else "<agent>:\n<text>" blocks joined by
// an empty line.
std::string join_handoff_texts(const std::vector<PendingHandoff>& handoffs);

// Leaves the first hand-off for slot "a" (the first hand-off, made slot "a", when all are for "b").
void collapse_handoffs_to_slot_a(std::vector<PendingHandoff>& handoffs);

// Puts the non-blank issues as a "YOU MUST RESOLVE THIS FIRST:" notice before every hand-off's text.
void prepend_resolve_first_notice(std::vector<PendingHandoff>& handoffs, const std::vector<std::string>& issues);

// One reply of a parallel coding send.
struct CodingReply {
  TurnReceipt receipt;
  std::string reply;
  std::optional<std::string> content;  // CURRENT VERSIONS text the reply carried
  std::optional<records::CurrentVersionsDeposit> deposit;  // and its deposit
  std::string slot;
};

// Records every reply as an assistant turn and absorbs them into the session as one.
void record_parallel_coding_replies(OrchestratorSession& session, std::vector<CodingReply> replies);

}  // namespace quorvex::orchestrator
