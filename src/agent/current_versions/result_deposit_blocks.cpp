#include "agent/current_versions/result_deposit_blocks.h"

#include <span>
#include <string_view>

#include "agent/current_versions/current_versions_entry.h"
#include "agent/current_versions/deposit_block.h"

namespace quorvex::tools::wire {

namespace {

// The first of the deferred blocks and "depositBlocks" that is a list with a block, else "resultFileBlocks".
std::optional<std::string> render_first_blocks(std::span<const Json> deferred, const Json& result) {
  std::span<const Json> blocks = deferred;
  if (blocks.empty()) {
    const auto found = result.find("depositBlocks");
    if (found != result.end() && found->is_array()) blocks = found->get_ref<const Json::array_t&>();
  }
  if (blocks.empty()) {
    const auto found = result.find("resultFileBlocks");
    if (found != result.end() && found->is_array()) blocks = found->get_ref<const Json::array_t&>();
  }
  if (blocks.empty()) return std::nullopt;
  std::vector<CurrentVersionsBlock> read;
  read.reserve(blocks.size());
  for (const Json& block : blocks) read.push_back(read_current_versions_block(block));
  return render_current_versions_blocks(read);
}

}  // namespace

std::optional<std::string> collect_deposit_blocks(const Json& result) {
  if (!result.is_object()) return std::nullopt;
  std::span<const Json> deferred;
  const auto found = result.find("deferredDepositBlocks");
  if (found != result.end() && found->is_array()) deferred = found->get_ref<const Json::array_t&>();
  return render_first_blocks(deferred, result);
}

std::optional<std::string> collect_result_deposit_blocks(const ToolResult& result) {
  if (!result.body.is_object()) return std::nullopt;
  return render_first_blocks(result_deferred_blocks(result), result.body);
}

}  // namespace quorvex::tools::wire
