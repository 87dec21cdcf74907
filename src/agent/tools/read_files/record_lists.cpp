#include "agent/tools/read_files/record_lists.h"

#include "records/record_json.h"
#include "agent/tools/shared/file_reading/reading_records.h"

namespace quorvex::tools {

std::vector<Json> collect_full_file_chunk_blocks(std::span<const workspace::WorkspaceBlock> blocks) {
  std::vector<Json> out;
  for (const workspace::WorkspaceBlock& block : blocks) {
    if (block.lane == "full_file_chunks") out.push_back(records::to_json_value(reading_block(block)));
  }
  return out;
}

}  // namespace quorvex::tools
