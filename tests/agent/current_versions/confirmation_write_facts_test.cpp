// Line-count proofs attached to a round's mutation results.

#include "agent/current_versions/confirmation_write_facts.h"

#include <gtest/gtest.h>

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
std::vector<wire::InspectSeat> seated(const std::vector<Json>& blocks) {
  std::vector<wire::InspectSeat> seats;
  for (const Json& block : blocks) {
    wire::InspectSeat seat;
    seat.status = "complete";
    seat.blocks = {block};
    seats.push_back(std::move(seat));
  }
  return seats;
}

std::vector<ToolResult> mutation(const std::string& changes) {
  return {tool_result_from_json(parsed_facts(R"({"wireKind":"mutation","completedChanges":)" + changes + "}"))};
}

TEST(ConfirmationWriteFacts, CompleteBlocksWinOverPartialOnes) {
  struct Case {
    std::vector<Json> blocks;
    Json facts;  // null: no facts attached
  };
  const Case cases[] = {
      {{parsed_facts(R"({"path":"src/a.ts","totalLines":10,"completeFile":false})"),
        parsed_facts(R"({"path":"src/a.ts","totalLines":42,"completeFile":true})")},
       parsed_facts(R"([{"path":"/src/a.ts","totalLines":42}])")},
      {{parsed_facts(R"({"path":"src/a.ts","totalLines":42,"completeFile":true})"),
        parsed_facts(R"({"path":"src/a.ts","totalLines":10})")},
       parsed_facts(R"([{"path":"/src/a.ts","totalLines":42}])")},
      {{parsed_facts(R"({"sourceFile":" /src/a.ts ","total_lines":7.9,"complete_file":true})")},
       parsed_facts(R"([{"path":"/src/a.ts","totalLines":7}])")},
      // `completeFile` present (not true) hides `complete_file`.
      {{parsed_facts(R"({"path":"src/a.ts","totalLines":5})"),
        parsed_facts(R"({"path":"src/a.ts","totalLines":9,"completeFile":"yes","complete_file":true})")},
       parsed_facts(R"([{"path":"/src/a.ts","totalLines":5}])")},
      {{parsed_facts(R"({"path":"src/a.ts","totalLines":0,"completeFile":true})")}, nullptr},
      {{parsed_facts(R"({"path":"src/a.ts","totalLines":"12","completeFile":true})")}, nullptr},
      {{parsed_facts(R"({"path":"src/a.ts","totalLines":-3})")}, nullptr},
      {{parsed_facts(R"({"path":"src/other.ts","totalLines":3})")}, nullptr},
      // `totalLines` present (not a number) hides `total_lines`.
      {{parsed_facts(R"({"path":"src/a.ts","totalLines":null,"total_lines":4})")}, nullptr},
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
    EXPECT_EQ(result["resultFileBlocks"], Json(c.blocks));
  }
}

TEST(ConfirmationWriteFacts, OnlyMutationResultsOfCompletedPathsGetThem) {
  std::vector<ToolResult> results = tool_results_from_json(parsed_facts(R"([
      {"wireKind":"mutation","completedChanges":[{"path":"b.ts"},{"path":"a.ts"},{"path":"a.ts"},{"path":" "}]},
      {"wireKind":" mutation","completedChanges":[{"path":"a.ts"}]},
      {"wireKind":"terminal","completedChanges":[{"path":"a.ts"}]},
      {"wireKind":"mutation","completedChanges":[{"path":"c.ts"}]},
      {"wireKind":"mutation","completedChanges":"a.ts","confirmationWriteFacts":"kept"}])").get<std::vector<Json>>());
  const std::vector<Json> blocks{parsed_facts(R"({"path":"a.ts","totalLines":3,"completeFile":true})"),
                                 parsed_facts(R"({"path":"b.ts","totalLines":4,"completeFile":true})"),
                                 parsed_facts(R"({"path":"d.ts","totalLines":5,"completeFile":true})")};
  attach_confirmation_write_facts(results, {"a.ts", "b.ts", "d.ts"}, seated(blocks));
  ASSERT_TRUE(results[0].confirmation.has_value());
  EXPECT_EQ(results[0].confirmation->facts, (std::vector<WriteFact>{{"/b.ts", 4}, {"/a.ts", 3}}));
  EXPECT_FALSE(results[0].body.contains("confirmationWriteFacts"));  // typed until the result leaves the turn
  const Json written = tool_result_json(results[0]);
  EXPECT_EQ(written["confirmationWriteFacts"],
            parsed_facts(R"([{"path":"/b.ts","totalLines":4},{"path":"/a.ts","totalLines":3}])"));
  EXPECT_EQ(written["resultFileBlocks"], Json({blocks[0], blocks[1]}));  // in block order
  for (int i : {1, 2, 3, 4}) EXPECT_FALSE(results[i].confirmation.has_value()) << i;
  for (int i : {1, 2, 3}) EXPECT_FALSE(tool_result_json(results[i]).contains("confirmationWriteFacts")) << i;
  EXPECT_EQ(tool_result_json(results[4])["confirmationWriteFacts"], "kept");
}

// The readers after the round read the same of the result it left as of that result's JSON read back in
// (a result restored from the store or a door).
TEST(ConfirmationWriteFacts, TheResultAndItsJsonReadBackReadTheSame) {
  const std::vector<Json> blocks{
      parsed_facts(R"({"path":"a.ts","totalLines":3,"completeFile":true,"content":"1\n2\n3","contentFingerprint":"sha:a"})"),
      parsed_facts(R"({"path":"b.ts","totalLines":4,"completeFile":true,"content":"x","contentFingerprint":"sha:b"})")};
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
  const std::vector<Json> blocks{parsed_facts(R"({"path":"a.ts","totalLines":3})")};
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
