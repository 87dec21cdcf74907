#include "agent/tools/shared/file_reading/reading_records.h"

#include <gtest/gtest.h>

namespace quorvex::tools {
namespace {

TEST(InspectionRecords, GeneratedLockfilesAreKnownByTheirNameAfterASlash) {
  const struct {
    const char* path;
    bool lockfile;
  } cases[] = {
      {"/package-lock.json", true},     {"frontend/yarn.lock", true}, {"a\\pnpm-lock.yaml", true},
      {"/x/npm-shrinkwrap.json", true}, {"/bun.lockb", true},         {"yarn.lock", false},
      {"/yarn.lock.bak", false},        {"/Yarn.lock", false},        {"/my-yarn.lock", false},
  };
  for (const auto& each : cases) EXPECT_EQ(is_generated_lockfile(each.path), each.lockfile) << each.path;
}

TEST(InspectionRecords, AFileOfThreeLinesIsOneCompleteBlock) {
  const auto blocks = workspace::build_whole_file_block("/src/a.ts", "one\ntwo\nthree\n");
  ASSERT_EQ(blocks.size(), 1u);
  const Json record =
      render_workspace_query_response("src/a.ts", "typescript", "file", 3, blocks.front(), "c_1:14");
  EXPECT_EQ(record["line_count"], 3);
  EXPECT_EQ(record["text"], "FILE INSPECTED: src/a.ts\nLine count: 3");
  EXPECT_EQ(record["byte_count"], 0);
  EXPECT_EQ(record["edit_surface"], "line_chunk");
  EXPECT_EQ(record["contentFingerprint"], "c_1:14");
  ASSERT_EQ(record["blocks"].size(), 1u);
  const Json& block = record["blocks"][0];
  EXPECT_EQ(block["id"], "/src/a.ts");
  EXPECT_EQ(block["path"], "src/a.ts");
  EXPECT_EQ(block["content"], "one\ntwo\nthree");
  EXPECT_EQ(block["completeFile"], true);
  EXPECT_EQ(block["start"], 1);
  EXPECT_EQ(block["end"], 3);
  EXPECT_EQ(block["totalLines"], 3);
  EXPECT_EQ(block["next_start_line"], nullptr);
  EXPECT_EQ(block["label"], "MATCH: full file");
  EXPECT_EQ(block["contentFingerprint"], "c_1:14");
  ASSERT_EQ(record["full_file_chunks"].size(), 1u);
  EXPECT_EQ(record["supporting_blocks"], record["full_file_chunks"]);
  EXPECT_EQ(record["full_file_chunks"][0]["edit_contract"]["strategy"], "replace_in_block");
}

TEST(InspectionRecords, AnEmptyFileHasABlockWithoutContentAndNoLineCountLine) {
  const auto blocks = workspace::build_whole_file_block("/empty.ts", "");
  const Json record = render_workspace_query_response("empty.ts", "", "empty_file", 0, blocks.front(), "");
  EXPECT_EQ(record["status"], "empty_file");
  EXPECT_EQ(record["text"], "FILE INSPECTED: empty.ts");
  ASSERT_EQ(record["blocks"].size(), 1u);
  EXPECT_EQ(record["blocks"][0]["content"], "");
  EXPECT_EQ(record["blocks"][0]["label"], "MATCH: empty file");
  EXPECT_FALSE(record["blocks"][0].contains("contentFingerprint"));
}

TEST(InspectionRecords, ABlockThatIsNotAWholeFileIsNotUsed) {
  auto blocks = workspace::build_whole_file_block("/a.ts", "x\n");
  blocks.front().complete_file = false;
  const Json record = render_workspace_query_response("a.ts", "", "file", 1, blocks.front(), "f");
  EXPECT_EQ(record["blocks"], Json::array());
  EXPECT_EQ(record["full_file_chunks"], Json::array());
  EXPECT_EQ(record["supporting_blocks"], Json::array());
}

TEST(InspectionRecords, RecordsOfPathsThatWereNotReadShareTheirMembers) {
  const Json miss = missed_file_record("src", kPathIsDirectory);
  EXPECT_EQ(miss["status"], "miss");
  EXPECT_EQ(miss["reason"], "directory");
  EXPECT_EQ(miss["found"], false);
  EXPECT_EQ(miss["matchCount"], 0);
  EXPECT_EQ(miss["text"], "FILE INSPECTED: src\n\nPath is a directory, not a file.");
  const Json big = oversized_inspection("big.txt", 2'097'153);
  EXPECT_EQ(big["status"], "ok");
  EXPECT_EQ(big["content_fingerprint"], "name:2097153");
  EXPECT_EQ(big["byte_count"], 2'097'153);
  EXPECT_EQ(big["edit_surface"], "line_chunk");
  EXPECT_EQ(
      big["text"],
      "FILE PRESENT: big.txt\n2097153 bytes. The name is in the catalog. The body is not indexed and was not "
      "loaded. Use the terminal to read it.");
  const Json lock = lockfile_inspection("package-lock.json");
  EXPECT_FALSE(lock.contains("found"));
  EXPECT_FALSE(lock.contains("reason"));
  for (const Json* record : {&miss, &big, &lock}) {
    EXPECT_EQ((*record)["kind"], kInspectRecordKind);
    EXPECT_EQ((*record)["agent_instruction"], kInspectAgentInstruction);
    for (const char* member :
         {"function_blocks", "style_blocks", "supporting_blocks", "import_block", "globals", "functions",
          "classes_or_type_blocks", "unsupported_or_ambiguous_ranges", "blocks"}) {
      EXPECT_EQ((*record)[member], Json::array()) << member;
    }
  }
}

}  // namespace
}  // namespace quorvex::tools
