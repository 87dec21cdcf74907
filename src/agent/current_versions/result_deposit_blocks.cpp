#include "agent/current_versions/result_deposit_blocks.h"

#include <span>

#include "agent/current_versions/current_versions_entry.h"
#include "agent/current_versions/deposit_block.h"

namespace quorvex::tools::wire {

std::optional<std::string> collect_deposit_blocks(const Json& result) {
  if (!result.is_object()) return std::nullopt;
  return collect_result_deposit_blocks(tool_result_from_json(result));
}

// The first of the deferred blocks and the hand-off's blocks that holds a block, else the written files'
// blocks (result_file_blocks).
std::optional<std::string> collect_result_deposit_blocks(const ToolResult& result) {
  if (!result.body.is_object()) return std::nullopt;
  std::vector<CurrentVersionsBlock> read;
  if (std::span<const records::DepositBlock> deferred = result_deferred_blocks(result); !deferred.empty()) {
    for (const records::DepositBlock& block : deferred) read.push_back(current_versions_block_of(block));
  } else if (std::span<const Json> handed = result_handoff_blocks(result); !handed.empty()) {
    for (const Json& block : handed) read.push_back(read_current_versions_block(block));
  } else {
    for (const records::DepositBlock& block : result_file_blocks(result)) {
      read.push_back(current_versions_block_of(block));
    }
  }
  if (read.empty()) return std::nullopt;
  return render_current_versions_blocks(read);
}

}  // namespace quorvex::tools::wire
