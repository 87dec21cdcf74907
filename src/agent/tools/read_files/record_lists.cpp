#include "agent/tools/read_files/record_lists.h"

#include "agent/tools/read_files/reading_records.h"

namespace quorvex::tools {

std::vector<Json> collect_full_file_chunk_blocks(std::span<const workspace::WorkspaceBlock> blocks) {
  std::vector<Json> out;
  for (const workspace::WorkspaceBlock& block : blocks) {
    if (block.lane == "full_file_chunks") out.push_back(block_json(block));
  }
  return out;
}

}  // namespace quorvex::tools
