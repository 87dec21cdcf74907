#pragma once
// The receipts of a turn's automatic verification as the turn receipt lists them under
// `verificationReceipts` (records/stored/verification_receipts.h), in the order the checks ran.
//
//   std::vector<VerificationReceipt> listed = verification_receipt_list(std::move(checked));

#include <vector>

#include "agent/side_calls/automatic_verification.h"
#include "records/stored/verification_receipts.h"

namespace quorvex::gates {

using records::VerificationReceipt;

// The checks' receipts in the order they ran: the build check's, then the render check's.
std::vector<VerificationReceipt> verification_receipt_list(VerificationReceipts receipts);

}  // namespace quorvex::gates
