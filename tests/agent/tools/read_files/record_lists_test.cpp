#include "agent/tools/read_files/record_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"
#include "agent/tools/shared/file_reading/reading_records.h"

namespace quorvex::tools {
namespace {

workspace::WorkspaceBlock block_in_lane(std::string path, std::string lane) {
  workspace::WorkspaceBlock block;
  block.path = std::move(path);
  block.lane = std::move(lane);
  block.start_line = 1;
  block.end_line = 3;
  block.complete_file = true;
  return block;
}

TEST(RecordLists, FullFileChunkBlocksKeepOnlyThatLaneWrittenByTheBlockWriter) {
  const std::vector<workspace::WorkspaceBlock> blocks = {
      block_in_lane("a.ts", "full_file_chunks"), block_in_lane("b.ts", "functions"),
      block_in_lane("c.ts", "full_file_chunks "), block_in_lane("d.ts", "FULL_FILE_CHUNKS"),
      block_in_lane("e.ts", "full_file_chunks")};
  const std::vector<Json> chunks = collect_full_file_chunk_blocks(blocks);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], records::to_json_value(reading_block(blocks[0])));
  EXPECT_EQ(chunks[1], records::to_json_value(reading_block(blocks[4])));
  EXPECT_EQ(chunks[1]["edit_contract"]["path"], "e.ts");
  EXPECT_TRUE(collect_full_file_chunk_blocks({}).empty());
}

}  // namespace
}  // namespace quorvex::tools
