#pragma once
// Work handed to the coding agents, and the coding send that a pause interrupted. A hand-off names
// the coding slot ("a" or "b"; any other text counts as "a") and the instruction for it. A pending
// flight is the send that was in flight: one message, or all hand-offs of a parallel send. It is kept
// by the run, stored in the seal and sent again on resume, before the driver is woken.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orchestrator/records/session_record.h"
#include "records/description.h"
#include "support/result.h"

namespace quorvex::orchestrator {

struct PendingHandoff {
  std::string slot;
  std::string text;
  bool operator==(const PendingHandoff&) const = default;
};

// {"kind": "message", "text", "slot"}: the slot already reduced to "a" or "b".
struct MessageFlight {
  std::string text;
  std::string slot;
  bool operator==(const MessageFlight&) const = default;
};

// {"kind": "parallel", "handoffs"}: every hand-off of one parallel send, in order.
struct ParallelFlight {
  std::vector<PendingHandoff> handoffs;
  bool operator==(const ParallelFlight&) const = default;
};

using PendingFlight = std::variant<MessageFlight, ParallelFlight>;

const records::RecordDescription<PendingHandoff>& describe(records::Tag<PendingHandoff>);
const records::RecordDescription<MessageFlight>& describe(records::Tag<MessageFlight>);
const records::RecordDescription<ParallelFlight>& describe(records::Tag<ParallelFlight>);
const records::TaggedEnumDescription<PendingFlight>& describe(records::Tag<PendingFlight>);

Result<std::string> write_pending_flight(const PendingFlight& flight);
Result<PendingFlight> read_pending_flight(std::string_view text);

// The thread a send for `slot` goes to: thread B for slot "b", thread A for every other slot; trimmed,
// none when that thread is missing or blank. There is no fallback from one thread to the other.
std::optional<std::string> coding_thread_for_slot(const OrchestratorSession& session, std::string_view slot);

// What a coding send that ended under a pause hands back to the run: the part of its flight whose
// replies were not recorded. `replies_recorded` holds one flag per message of the flight (the message
// of a message flight, each hand-off of a parallel one, in order; missing flags count as not
// recorded). A reply that arrived in full and was recorded in the session is not sent again on
// resume, so a flight whose every reply was recorded leaves none.
std::optional<PendingFlight> flight_to_keep_on_pause(PendingFlight flight, std::span<const bool> replies_recorded);

}  // namespace quorvex::orchestrator
