// The tools whose readers read their own record of a result (a skill's body, a query's queries and paths, a
// read's paths) read the record a result read in from JSON came in with, and read the members alike when
// it keeps none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/receipts/fire_receipt.h"
#include "agent/tools/read_files/read_files_result.h"
#include "agent/tools/skills/loaded_skills.h"
#include "agent/tools/skills/workspace_skills.h"
#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"
#include "agent/tools/workspace_query/workspace_query_result.h"
#include "testing/tool_result_roads.h"

namespace quorvex::tools {
namespace {

using testing::tool_result_roads;
using testing::ToolResultRoads;

TEST(ReadInAnswers, EachToolReadsItsRecordOfTheMembersOnBothRoads) {
  const ToolResultRoads skill =
      tool_result_roads("skill_use", "skill", Json{{"skill", " review "}, {"content", 3}, {"skillBody", " # Review "}});
  ASSERT_NE(skill.read_in.answer_as<SkillUseBody>(), nullptr);
  const ToolResultRoads older = tool_result_roads("skill_use", "skill", Json{{"skill", " review "}, {"skillBody", " # Review\n "}});
  for (const ToolResultRoads* roads : {&skill, &older}) {
    for (const ToolResult* result : {&roads->read_in, &roads->members_only}) {
      std::vector<LoadedSkill> loaded;
      collect_loaded_skills({result, 1}, loaded);
      const std::vector<LoadedSkill> expected =
          roads == &skill ? std::vector<LoadedSkill>{} : std::vector<LoadedSkill>{{"review", "# Review"}};
      EXPECT_EQ(loaded, expected);
      EXPECT_TRUE(is_skill_load_entry(*result));
    }
  }

  const ToolResultRoads query = tool_result_roads(
      "workspace_query", "query",
      Json{{"queries", Json::array({" b ", "", 4})}, {"query", " a "}, {"paths", Json::array({" x.ts ", " ", 1})}});
  ASSERT_NE(query.read_in.answer_as<WorkspaceQueryResult>(), nullptr);
  for (const ToolResult* result : {&query.read_in, &query.members_only}) {
    EXPECT_EQ(query_receipt_paths(*result), std::vector<std::string>{"x.ts"});
    const FireReceipt fired = fire_tool_receipts({result, 1});
    ASSERT_EQ(fired.count("c1"), 1u);
    EXPECT_EQ(fired.at("c1").arguments, R"({"queries":["a","b"]})");
  }

  const ToolResultRoads read = tool_result_roads("workspace_read_files", "inspect", Json{{"inspectPaths", Json::array({" a.ts ", "", 2})}});
  ASSERT_NE(read.read_in.answer_as<ReadFilesResult>(), nullptr);
  for (const ToolResult* result : {&read.read_in, &read.members_only}) {
    const FireReceipt fired = fire_tool_receipts({result, 1});
    ASSERT_EQ(fired.count("c1"), 1u);
    EXPECT_EQ(fired.at("c1").arguments, R"({"paths":["a.ts"]})");
  }
}

}  // namespace
}  // namespace quorvex::tools
