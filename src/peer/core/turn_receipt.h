#pragma once
// The receipt of one coding turn, as the peer server hands it back under "turnReceipt": the one
// typed receipt the orchestrator keeps, in its JSON form.

#include "orchestrator/records/turn_receipt.h"
#include "support/json.h"

namespace quorvex::peer {

using orchestrator::TurnReceipt;

// The receipt as an in-memory value; its keys come out in byte order.
Json turn_receipt_json(const TurnReceipt& receipt);

}  // namespace quorvex::peer
