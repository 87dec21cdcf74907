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
  std::span<const Json> blocks = result_deferred_blocks(result);
  if (blocks.empty()) blocks = result_handoff_blocks(result);
  if (blocks.empty()) blocks = result_file_blocks(result);
  if (blocks.empty()) return std::nullopt;
  std::vector<CurrentVersionsBlock> read;
  read.reserve(blocks.size());
  for (const Json& block : blocks) read.push_back(read_current_versions_block(block));
  return render_current_versions_blocks(read);
}

}  // namespace quorvex::tools::wire
