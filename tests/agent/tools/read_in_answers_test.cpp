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

namespace quorvex::tools {
namespace {

// The result as it comes in through a door, and the same members as a result that keeps no answer.
struct TwoRoads {
  ToolResult read_in;
  ToolResult members_only;
};

TwoRoads both_roads(const std::string& name, const std::string& wire_kind, Json members) {
  Json object = members;
  object["id"] = "c1";
  object["name"] = name;
  object["wireKind"] = wire_kind;
  object["emittedArguments"] = Json::object();
  TwoRoads roads{tool_result_from_json(std::move(object)), ToolResult{}};
  roads.members_only.id = "c1";
  roads.members_only.name = name;
  roads.members_only.wire_kind = wire_kind;
  roads.members_only.emitted_arguments = Json::object();
  roads.members_only.body = std::move(members);
  return roads;
}

TEST(ReadInAnswers, EachToolReadsItsRecordOfTheMembersOnBothRoads) {
  const TwoRoads skill =
      both_roads("skill_use", "skill", Json{{"skill", " review "}, {"content", 3}, {"skillBody", " # Review "}});
  ASSERT_NE(skill.read_in.answer_as<SkillUseBody>(), nullptr);
  const TwoRoads older = both_roads("skill_use", "skill", Json{{"skill", " review "}, {"skillBody", " # Review\n "}});
  for (const TwoRoads* roads : {&skill, &older}) {
    for (const ToolResult* result : {&roads->read_in, &roads->members_only}) {
      std::vector<LoadedSkill> loaded;
      collect_loaded_skills({result, 1}, loaded);
      const std::vector<LoadedSkill> expected =
          roads == &skill ? std::vector<LoadedSkill>{} : std::vector<LoadedSkill>{{"review", "# Review"}};
      EXPECT_EQ(loaded, expected);
      EXPECT_TRUE(is_skill_load_entry(*result));
    }
  }

  const TwoRoads query = both_roads(
      "workspace_query", "query",
      Json{{"queries", Json::array({" b ", "", 4})}, {"query", " a "}, {"paths", Json::array({" x.ts ", " ", 1})}});
  ASSERT_NE(query.read_in.answer_as<WorkspaceQueryResult>(), nullptr);
  for (const ToolResult* result : {&query.read_in, &query.members_only}) {
    EXPECT_EQ(query_receipt_paths(*result), std::vector<std::string>{"x.ts"});
    const FireReceipt fired = fire_tool_receipts({result, 1});
    ASSERT_EQ(fired.count("c1"), 1u);
    EXPECT_EQ(fired.at("c1").arguments, R"({"queries":["a","b"]})");
  }

  const TwoRoads read = both_roads("workspace_read_files", "inspect", Json{{"inspectPaths", Json::array({" a.ts ", "", 2})}});
  ASSERT_NE(read.read_in.answer_as<ReadFilesResult>(), nullptr);
  for (const ToolResult* result : {&read.read_in, &read.members_only}) {
    const FireReceipt fired = fire_tool_receipts({result, 1});
    ASSERT_EQ(fired.count("c1"), 1u);
    EXPECT_EQ(fired.at("c1").arguments, R"({"paths":["a.ts"]})");
  }
}

}  // namespace
}  // namespace quorvex::tools
