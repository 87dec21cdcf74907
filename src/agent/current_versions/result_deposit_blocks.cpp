#include "agent/current_versions/result_deposit_blocks.h"

#include <string_view>

#include "agent/current_versions/current_versions_entry.h"
#include "agent/current_versions/deposit_block.h"

namespace quorvex::tools::wire {

std::optional<std::string> collect_deposit_blocks(const Json& result) {
  if (!result.is_object()) return std::nullopt;
  const Json* blocks = nullptr;
  for (std::string_view key : {"deferredDepositBlocks", "depositBlocks"}) {
    const auto found = result.find(key);
    if (found != result.end() && found->is_array() && !found->empty()) {
      blocks = &*found;
      break;
    }
  }
  if (blocks == nullptr) {
    const auto found = result.find("resultFileBlocks");
    if (found != result.end() && found->is_array()) blocks = &*found;
  }
  if (blocks == nullptr || blocks->empty()) return std::nullopt;
  return render_current_versions_blocks(read_current_versions_blocks(*blocks));
}

}  // namespace quorvex::tools::wire
