#include "agent/tools/read_files/record_lists.h"

namespace quorvex::tools {

std::vector<workspace::WorkspaceBlock> collect_full_file_chunk_blocks(
    std::span<const workspace::WorkspaceBlock> blocks) {
  std::vector<workspace::WorkspaceBlock> out;
  for (const workspace::WorkspaceBlock& block : blocks) {
    if (block.lane == "full_file_chunks") out.push_back(block);
  }
  return out;
}

}  // namespace quorvex::tools
