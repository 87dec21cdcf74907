// Line-count proofs attached to a round's mutation results.

#include "agent/tools/current_versions/confirmation_write_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

Json parsed_facts(const std::string& text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : Json();
}

std::vector<Json> mutation(const std::string& changes) {
  return {parsed_facts(R"({"wireKind":"mutation","completedChanges":)" + changes + "}")};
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
    std::vector<Json> output = mutation(R"([{"path":"src\\a.ts"}])");
    attach_confirmation_write_facts(output, {"src/a.ts", "src/other.ts"}, c.blocks);
    const Json& result = output[0];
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
  std::vector<Json> results = parsed_facts(R"([
      {"wireKind":"mutation","completedChanges":[{"path":"b.ts"},{"path":"a.ts"},{"path":"a.ts"},{"path":" "}]},
      {"wireKind":" mutation","completedChanges":[{"path":"a.ts"}]},
      {"wireKind":"terminal","completedChanges":[{"path":"a.ts"}]},
      {"wireKind":"mutation","completedChanges":[{"path":"c.ts"}]},
      {"wireKind":"mutation","completedChanges":"a.ts","confirmationWriteFacts":"kept"}])").get<std::vector<Json>>();
  const std::vector<Json> blocks{parsed_facts(R"({"path":"a.ts","totalLines":3,"completeFile":true})"),
                                 parsed_facts(R"({"path":"b.ts","totalLines":4,"completeFile":true})"),
                                 parsed_facts(R"({"path":"d.ts","totalLines":5,"completeFile":true})")};
  attach_confirmation_write_facts(results, {"a.ts", "b.ts", "d.ts"}, blocks);
  EXPECT_EQ(results[0]["confirmationWriteFacts"],
            parsed_facts(R"([{"path":"/b.ts","totalLines":4},{"path":"/a.ts","totalLines":3}])"));
  EXPECT_EQ(results[0]["resultFileBlocks"], Json({blocks[0], blocks[1]}));  // in block order
  for (int i : {1, 2, 3}) EXPECT_FALSE(results[i].contains("confirmationWriteFacts")) << i;
  EXPECT_EQ(results[4]["confirmationWriteFacts"], "kept");
}

TEST(ConfirmationWriteFacts, NothingHappensWithoutPathsOrResultObjects) {
  const std::vector<Json> blocks{parsed_facts(R"({"path":"a.ts","totalLines":3})")};
  std::vector<Json> output = mutation(R"([{"path":"a.ts"}])");
  const std::vector<Json> before = output;
  attach_confirmation_write_facts(output, {}, blocks);
  EXPECT_EQ(output, before);
  std::vector<Json> no_objects = {parsed_facts(R"(["wireKind","mutation"])")};
  attach_confirmation_write_facts(no_objects, {"a.ts"}, blocks);
  EXPECT_EQ(no_objects, std::vector<Json>{parsed_facts(R"(["wireKind","mutation"])")});
}

}  // namespace
}  // namespace quorvex::tools
