#pragma once
// What the peer routes answer about a turn that ran: its status as the peer reads it
// ("turn_complete", "failed", "cancelled") with the thread, turn, closing text and error, and for a
// message the turn's receipt.

#include "agent/loop/end/turn_outcome.h"
#include "support/json.h"

namespace quorvex::peer {

const char* turn_status_text(host_turn::TurnStatus status);

// {ok (the turn completed), threadId, turnId (null when none), status, assistantText, error (null
// when none)}.
OrderedJson turn_answer_json(const host_turn::TurnOutcome& outcome);
// turn_answer_json with "turnReceipt": the turn's receipt in its typed form.
OrderedJson turn_answer_with_receipt_json(const host_turn::TurnOutcome& outcome);

}  // namespace quorvex::peer
