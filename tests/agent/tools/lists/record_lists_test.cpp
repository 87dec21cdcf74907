#include "agent/tools/lists/record_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/tools/workspace/inspection_records.h"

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
  EXPECT_EQ(chunks[0], block_json(blocks[0]));
  EXPECT_EQ(chunks[1], block_json(blocks[4]));
  EXPECT_EQ(chunks[1]["edit_contract"]["path"], "e.ts");
  EXPECT_TRUE(collect_full_file_chunk_blocks({}).empty());
}

TEST(RecordLists, BuildErrorsKeepWhatTheReaderAccepts) {
  struct Case {
    Json element;
    bool kept;
    std::string path;
    std::uint32_t line;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {{{"path", " src/a.ts "}, {"line", 4}}, true, "src/a.ts", 4, "parse_error"},
      {{{"path", "b.rs"}, {"line", 9}, {"kind", "type_error"}}, true, "b.rs", 9, "type_error"},
      {{{"path", "  "}, {"line", 4}}, false, "", 0, ""},
      {{{"path", "c.ts"}, {"line", 0}}, false, "", 0, ""},
      {{{"path", "c.ts"}, {"line", -2}}, false, "", 0, ""},
      {{{"path", "c.ts"}, {"line", 2.5}}, false, "", 0, ""},
      {{{"path", "c.ts"}, {"line", "3"}}, false, "", 0, ""},
      {{{"path", 5}, {"line", 3}}, false, "", 0, ""},
      {{{"line", 3}}, false, "", 0, ""},
      {"c.ts:3", false, "", 0, ""},
  };
  Json array = Json::array();
  std::vector<RunAppBuildError> expected;
  for (const Case& c : cases) {
    array.push_back(c.element);
    if (c.kept) expected.push_back({c.kind, c.path, c.line});
    const std::vector<RunAppBuildError> one = collect_build_errors(Json::array({c.element}));
    EXPECT_EQ(one.size(), c.kept ? 1u : 0u) << c.element.dump();
  }
  EXPECT_EQ(collect_build_errors(array), expected);
  EXPECT_TRUE(collect_build_errors(Json::object({{"path", "a"}, {"line", 1}})).empty());
}

}  // namespace
}  // namespace quorvex::tools
