#include "agent/current_versions/result_deposit_blocks.h"

#include <span>
#include <string_view>

#include "agent/current_versions/current_versions_entry.h"
#include "agent/current_versions/deposit_block.h"

namespace quorvex::tools::wire {

namespace {

// The result's member `key` when it is a list, else none.
std::span<const Json> block_list(const ToolResult& result, std::string_view key) {
  const Json* blocks = result.member(key);
  if (blocks == nullptr || !blocks->is_array()) return {};
  return blocks->get_ref<const Json::array_t&>();
}

}  // namespace

std::optional<std::string> collect_deposit_blocks(const Json& result) {
  if (!result.is_object()) return std::nullopt;
  return collect_result_deposit_blocks(tool_result_from_json(result));
}

// The first of the deferred blocks and "depositBlocks" that is a list with a block, else "resultFileBlocks".
std::optional<std::string> collect_result_deposit_blocks(const ToolResult& result) {
  if (!result.body.is_object()) return std::nullopt;
  std::span<const Json> blocks = result_deferred_blocks(result);
  if (blocks.empty()) blocks = block_list(result, "depositBlocks");
  if (blocks.empty()) blocks = block_list(result, "resultFileBlocks");
  if (blocks.empty()) return std::nullopt;
  std::vector<CurrentVersionsBlock> read;
  read.reserve(blocks.size());
  for (const Json& block : blocks) read.push_back(read_current_versions_block(block));
  return render_current_versions_blocks(read);
}

}  // namespace quorvex::tools::wire
