// Line-count proofs attached to a round's mutation results.

#include "records/record_json.h"
#include "agent/current_versions/confirmation_write_facts.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/current_versions/result_deposit_blocks.h"
#include "agent/current_versions/round_file_seats.h"

namespace quorvex::tools {
namespace {

Json parsed_facts(const std::string& text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : Json();
}

// The blocks as the seats of an inspection hold them: one seat for each, in order.
std::vector<wire::InspectSeat> seated(const std::vector<records::SealedBlock>& blocks) {
  std::vector<wire::InspectSeat> seats;
  for (const records::SealedBlock& block : blocks) {
    wire::InspectSeat seat;
    seat.status = "complete";
    seat.blocks = {block};
    seats.push_back(std::move(seat));
  }
  return seats;
}

using records::SealedBlock;

// A block the seal made of a path, with its line count (none: unknown) and whether it is the whole file.
SealedBlock block_of(const std::string& path, std::optional<std::int64_t> lines, bool complete = false,
                     const std::string& content = {}, const std::string& fingerprint = {}) {
  return SealedBlock{.path = path,
                     .content = content,
                     .complete_file = complete,
                     .total_lines = lines,
                     .content_fingerprint = fingerprint};
}

// The blocks as they are written where the result leaves the turn.
Json written_blocks(const std::vector<SealedBlock>& blocks) {
  Json out = Json::array();
  for (const SealedBlock& block : blocks) out.push_back(records::to_json_value(block));
  return out;
}

std::vector<ToolResult> mutation(const std::string& changes) {
  return {tool_result_from_json(parsed_facts(R"({"wireKind":"mutation","completedChanges":)" + changes + "}"))};
}

TEST(ConfirmationWriteFacts, CompleteBlocksWinOverPartialOnes) {
  struct Case {
    std::vector<SealedBlock> blocks;
    Json facts;  // null: no facts attached
  };
  const Case cases[] = {
      {{block_of("src/a.ts", 10), block_of("src/a.ts", 42, true)},
       parsed_facts(R"([{"path":"/src/a.ts","totalLines":42}])")},
      {{block_of("src/a.ts", 42, true), block_of("src/a.ts", 10)},
       parsed_facts(R"([{"path":"/src/a.ts","totalLines":42}])")},
      {{block_of(" /src/a.ts", 7, true)}, parsed_facts(R"([{"path":"/src/a.ts","totalLines":7}])")},
      {{block_of("src/a.ts", 5), block_of("src/a.ts", 9)}, parsed_facts(R"([{"path":"/src/a.ts","totalLines":5}])")},
      {{block_of("src/a.ts", 0, true)}, nullptr},
      {{block_of("src/a.ts", std::nullopt, true)}, nullptr},
      {{block_of("src/a.ts", -3)}, nullptr},
      {{block_of("src/other.ts", 3)}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<ToolResult> output = mutation(R"([{"path":"src\\a.ts"}])");
    attach_confirmation_write_facts(output, {"src/a.ts", "src/other.ts"}, seated(c.blocks));
    const Json result = tool_result_json(output[0]);
    if (c.facts.is_null()) {
      EXPECT_FALSE(result.contains("confirmationWriteFacts")) << result.dump();
      EXPECT_FALSE(result.contains("resultFileBlocks")) << result.dump();
      continue;
    }
    EXPECT_EQ(result["confirmationWriteFacts"], c.facts);
    EXPECT_EQ(result["resultFileBlocks"], written_blocks(c.blocks));
  }
}

TEST(ConfirmationWriteFacts, OnlyMutationResultsOfCompletedPathsGetThem) {
  std::vector<ToolResult> results = tool_results_from_json(parsed_facts(R"([
      {"wireKind":"mutation","completedChanges":[{"path":"b.ts"},{"path":"a.ts"},{"path":"a.ts"},{"path":" "}]},
      {"wireKind":" mutation","completedChanges":[{"path":"a.ts"}]},
      {"wireKind":"terminal","completedChanges":[{"path":"a.ts"}]},
      {"wireKind":"mutation","completedChanges":[{"path":"c.ts"}]},
      {"wireKind":"mutation","completedChanges":"a.ts","confirmationWriteFacts":"kept"}])").get<std::vector<Json>>());
  const std::vector<SealedBlock> blocks{block_of("a.ts", 3, true), block_of("b.ts", 4, true),
                                        block_of("d.ts", 5, true)};
  attach_confirmation_write_facts(results, {"a.ts", "b.ts", "d.ts"}, seated(blocks));
  ASSERT_TRUE(results[0].confirmation.has_value());
  EXPECT_EQ(results[0].confirmation->facts, (std::vector<WriteFact>{{"/b.ts", 4}, {"/a.ts", 3}}));
  EXPECT_FALSE(results[0].body.contains("confirmationWriteFacts"));  // typed until the result leaves the turn
  const Json written = tool_result_json(results[0]);
  EXPECT_EQ(written["confirmationWriteFacts"],
            parsed_facts(R"([{"path":"/b.ts","totalLines":4},{"path":"/a.ts","totalLines":3}])"));
  EXPECT_EQ(written["resultFileBlocks"], written_blocks({blocks[0], blocks[1]}));  // in block order
  for (int i : {1, 2, 3, 4}) EXPECT_FALSE(results[i].confirmation.has_value()) << i;
  for (int i : {1, 2, 3}) EXPECT_FALSE(tool_result_json(results[i]).contains("confirmationWriteFacts")) << i;
  EXPECT_EQ(tool_result_json(results[4])["confirmationWriteFacts"], "kept");
}

// The readers after the round read the same of the result it left as of that result's JSON read back in
// (a result restored from the store or a door).
TEST(ConfirmationWriteFacts, TheResultAndItsJsonReadBackReadTheSame) {
  const std::vector<SealedBlock> blocks{block_of("a.ts", 3, true, "1\n2\n3", "sha:a"),
                                        block_of("b.ts", 4, true, "x", "sha:b")};
  std::vector<ToolResult> results = mutation(R"([{"path":"a.ts"},{"path":"b.ts"}])");
  attach_confirmation_write_facts(results, {"a.ts", "b.ts"}, seated(blocks));
  ASSERT_TRUE(results[0].confirmation.has_value());
  const ToolResult read_back = tool_result_from_json(tool_result_json(results[0]));
  // Read back, it holds the confirmation the round gave it, as the round held it.
  EXPECT_EQ(read_back.confirmation, results[0].confirmation);
  EXPECT_EQ(read_back.member("confirmationWriteFacts"), nullptr);
  EXPECT_EQ(tool_result_json(read_back), tool_result_json(results[0]));
  EXPECT_EQ(result_file_blocks(results[0]).size(), 2u);
  EXPECT_EQ(result_file_blocks(read_back).size(), 2u);
  const auto rendered = wire::collect_result_deposit_blocks(results[0]);
  ASSERT_TRUE(rendered.has_value());
  EXPECT_EQ(rendered, wire::collect_result_deposit_blocks(read_back));
  const auto fingerprints = wire::collect_block_fingerprints(results[0]);
  EXPECT_EQ(fingerprints, parsed_facts(R"({"/a.ts":"sha:a","/b.ts":"sha:b"})"));
  EXPECT_EQ(fingerprints, wire::collect_block_fingerprints(read_back));
}

TEST(ConfirmationWriteFacts, NothingHappensWithoutPathsOrResultObjects) {
  const std::vector<SealedBlock> blocks{block_of("a.ts", 3)};
  std::vector<ToolResult> output = mutation(R"([{"path":"a.ts"}])");
  const std::vector<ToolResult> before = output;
  attach_confirmation_write_facts(output, {}, seated(blocks));
  EXPECT_EQ(tool_results_json(output), tool_results_json(before));
  // A mutation result whose own members are not an object.
  ToolResult no_object;
  no_object.wire_kind = "mutation";
  no_object.body = parsed_facts(R"(["completedChanges",[{"path":"a.ts"}]])");
  std::vector<ToolResult> no_objects = {no_object};
  attach_confirmation_write_facts(no_objects, {"a.ts"}, seated(blocks));
  ASSERT_EQ(no_objects.size(), 1u);
  EXPECT_EQ(no_objects[0], no_object);
}

}  // namespace
}  // namespace quorvex::tools
