#include "peer/core/turn_receipt.h"

#include "records/record_json.h"

namespace quorvex::peer {

Json turn_receipt_json(const TurnReceipt& receipt) { return records::to_json_value(receipt); }

}  // namespace quorvex::peer
