// The CURRENT VERSIONS sections chosen from a result's blocks.

#include "agent/current_versions/result_deposit_blocks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::tools::wire {
namespace {

TEST(ResultDepositBlocks, BlockChoice) {
  const Json a = {{"path", "a.ts"}, {"content", "A"}};
  const Json b = {{"path", "b.ts"}, {"content", "B"}};
  const Json c = {{"path", "c.ts"}, {"content", "C"}};
  const std::string section_a = "###### FILE\nsourceFile: /a.ts\n```ts\nA\n```\n###### END FILE";
  const std::string section_c = "###### FILE\nsourceFile: /c.ts\n```ts\nC\n```\n###### END FILE";
  EXPECT_EQ(collect_deposit_blocks(
                {{"deferredDepositBlocks", {a}}, {"depositBlocks", {b}}, {"resultFileBlocks", {c}}}),
            section_a);
  EXPECT_EQ(collect_deposit_blocks(
                {{"deferredDepositBlocks", Json::array()}, {"depositBlocks", {}}, {"resultFileBlocks", {c}}}),
            section_c);
  EXPECT_EQ(collect_deposit_blocks({{"resultFileBlocks", Json::array()}}), std::nullopt);
  EXPECT_EQ(collect_deposit_blocks({{"depositBlocks", Json::array()}}), std::nullopt);
  EXPECT_EQ(collect_deposit_blocks({{"depositBlocks", {a, {{"path", " / "}}, c}}}),
            section_a + "\n\n" + section_c);
  EXPECT_EQ(collect_deposit_blocks({{"depositBlocks", {{{"path", 3}}}}}), std::nullopt);
}

}  // namespace
}  // namespace quorvex::tools::wire
