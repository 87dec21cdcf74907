#include "tools/skills/round_skill_loads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

Json skill_load(std::string id, std::string skill) {
  return Json{{"id", std::move(id)}, {"wireKind", "skill"}, {"skill", std::move(skill)}, {"content", "body"}};
}

TEST(RoundSkillLoads, CallIdsOfResults) {
  struct Case {
    Json result;
    std::string id;
  };
  for (const Case& c : std::vector<Case>{
           {Json{{"transportToolCallId", " tr "}, {"id", "x"}}, "tr"},
           {Json{{"transportToolCallId", "  "}, {"id", " call:p12 "}}, "call"},
           {Json{{"transportToolCallId", 5}, {"id", "call:p"}}, "call:p"},
           {Json{{"id", "call:px1"}}, "call:px1"},
           {Json{{"id", 3}}, ""},
           {Json::object(), ""},
           {Json::array(), ""},
       }) {
    EXPECT_EQ(result_call_id(c.result), c.id) << c.result.dump();
  }
}

TEST(RoundSkillLoads, WhatCountsAsASuccessfulLoad) {
  struct Case {
    Json result;
    bool success;
  };
  for (const Case& c : std::vector<Case>{
           {Json{{"wireKind", "skill"}, {"skill", "design"}}, true},
           {Json{{"wireKind", " skill "}, {"skill", "design"}, {"error", "  "}}, true},
           {Json{{"wireKind", "skill"}, {"skill", "design"}, {"error", 1}}, true},
           {Json{{"wireKind", "skill"}, {"skill", "design"}, {"error", "Could not read"}}, false},
           {Json{{"wireKind", "skill"}, {"skill", " "}}, false},
           {Json{{"wireKind", "skill"}}, false},
           {Json{{"wireKind", "Skill"}, {"skill", "design"}}, false},
           {Json{{"wireKind", "mutation"}, {"skill", "design"}}, false},
       }) {
    EXPECT_EQ(is_successful_skill_load(c.result), c.success) << c.result.dump();
  }
}

TEST(RoundSkillLoads, OnlyCallsThatDidNothingButLoadASkillAreDropped) {
  // One skill loaded and one other tool: only the other call stays.
  const RoundSkillLoads mixed(
      Json::array({skill_load("s1", "design"), Json{{"id", "e1"}, {"wireKind", "mutation"}}}));
  EXPECT_FALSE(mixed.keep_call("s1"));
  EXPECT_TRUE(mixed.keep_call("e1"));
  EXPECT_TRUE(mixed.keep_call("unknown"));
  // A failed load stays with its result.
  const RoundSkillLoads failed(Json::array({Json{{"id", "s2"},
                                                 {"wireKind", "skill"},
                                                 {"skill", "x"},
                                                 {"error", "Workspace skill file not found: x"}},
                                            skill_load("s3", "copywriting")}));
  EXPECT_TRUE(failed.keep_call("s2"));
  EXPECT_FALSE(failed.keep_call("s3"));
  // A call with a successful load and another result of its own stays; parts count as their call.
  const RoundSkillLoads parts(
      Json::array({skill_load("c:p0", "design"), Json{{"id", "c:p1"}, {"wireKind", "inspect"}}}));
  EXPECT_TRUE(parts.keep_call("c"));
  // Without skill loads every call stays; ids compare as exact text.
  const RoundSkillLoads none(Json::array({Json{{"id", "e1"}, {"wireKind", "mutation"}}}));
  EXPECT_TRUE(none.keep_call("s1"));
  const RoundSkillLoads exact(Json::array({skill_load("S1", "design")}));
  EXPECT_TRUE(exact.keep_call("s1"));
  EXPECT_FALSE(exact.keep_call("S1"));
  EXPECT_TRUE(RoundSkillLoads(Json::object()).keep_call("anything"));
}

}  // namespace
}  // namespace quorvex::tools
