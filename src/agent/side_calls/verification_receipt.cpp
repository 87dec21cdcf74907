#include "agent/side_calls/verification_receipt.h"

#include <utility>

namespace quorvex::gates {

std::vector<VerificationReceipt> verification_receipt_list(VerificationReceipts receipts) {
  std::vector<VerificationReceipt> listed;
  if (receipts.build) listed.emplace_back(std::move(*receipts.build));
  if (receipts.render) listed.emplace_back(std::move(*receipts.render));
  return listed;
}

}  // namespace quorvex::gates
