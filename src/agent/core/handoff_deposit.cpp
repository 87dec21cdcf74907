#include "agent/core/handoff_deposit.h"

#include <utility>

namespace quorvex::tools {

Json handoff_deposit_list(const HandoffDeposit& deposit) { return Json(deposit.blocks); }

void write_handoff_deposit(const HandoffDeposit& deposit, Json& object) {
  object[kHandoffDepositKey] = handoff_deposit_list(deposit);
}

std::optional<HandoffDeposit> take_handoff_deposit(Json& members) {
  if (!members.is_object()) return std::nullopt;
  auto found = members.find(kHandoffDepositKey);
  if (found == members.end() || !found->is_array()) return std::nullopt;
  HandoffDeposit deposit;
  deposit.blocks = std::move(found->get_ref<Json::array_t&>());
  members.erase(found);
  return deposit;
}

}  // namespace quorvex::tools
