// A tool result as the turn keeps it, and its JSON object where it leaves.

#include "agent/core/tool_result.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

const ToolCall kCall{"call-1", "workspace_read_files", "toolu_9", Json{{"paths", {"a.ts"}}}};

TEST(ToolResult, TheObjectIsTheHeadOverTheToolsMembers) {
  ToolResult result = tool_result_head(kCall, "inspect");
  result.body["inspectPaths"] = {"a.ts"};
  result.body["error"] = " ";
  EXPECT_EQ(tool_result_json(result), (Json{{"emittedArguments", {{"paths", {"a.ts"}}}},
                                            {"error", " "},
                                            {"id", "call-1"},
                                            {"inspectPaths", {"a.ts"}},
                                            {"name", "workspace_read_files"},
                                            {"transportToolCallId", "toolu_9"},
                                            {"wireKind", "inspect"}}));
  // A head with no members of the tool's own, and a body that is no object, still give the head alone.
  ToolResult bare = tool_result_head(kCall, "reject");
  bare.body = Json("not an object");
  EXPECT_EQ(tool_result_json(bare).size(), 5u);
}

TEST(ToolResult, ReadingAnObjectBackGivesTheSameRecord) {
  ToolResult result = tool_result_head(kCall, "mutation");
  result.body["completedChanges"] = Json::array({{{"kind", "edit"}, {"path", "/a.ts"}}});
  result.body["stopped"] = true;
  EXPECT_EQ(tool_result_from_json(tool_result_json(result)), result);
  const std::vector<ToolResult> round = {result, tool_result_head(kCall, "query")};
  EXPECT_EQ(tool_results_from_json(tool_results_json(round)), round);
}

TEST(ToolResult, ObjectsFromOutsideKeepEveryMemberThatIsNoHead) {
  const struct {
    const char* what;
    Json object;
    ToolResult expected;
  } cases[] = {
      {"no object", Json::array({1}), ToolResult{}},
      {"members only", Json{{"content", "x"}}, ToolResult{"", "", "", Json(), "", Json{{"content", "x"}}}},
      {"head texts that are no text are dropped",
       Json{{"id", 7}, {"name", nullptr}, {"wireKind", " skill "}, {"skill", "a"}},
       ToolResult{"", "", "", Json(), " skill ", Json{{"skill", "a"}}}},
      {"emitted arguments of any shape", Json{{"emittedArguments", "{\"a\":1}"}},
       ToolResult{"", "", "", Json("{\"a\":1}"), "", Json::object()}},
  };
  for (const auto& each : cases) EXPECT_EQ(tool_result_from_json(each.object), each.expected) << each.what;
}

TEST(ToolResult, AHandoffsBlocksAreHeldAsTheHandoffHoldsThem) {
  const Json block = {{"path", "/a.ts"}, {"content", "A"}, {"contentFingerprint", "c_1:1"}};
  struct Case {
    const char* what;
    Json members;
    std::optional<HandoffDeposit> held;
    Json body;  // what stays among the tool's members
  };
  const Json other = {{"resultText", "carried"}};
  const std::vector<Case> cases = {
      {"a list of blocks", Json{{"resultText", "carried"}, {"depositBlocks", {block, 7}}},
       HandoffDeposit{{block, Json(7)}}, other},
      {"an empty list", Json{{"resultText", "carried"}, {"depositBlocks", Json::array()}}, HandoffDeposit{}, other},
      {"no list stays a member", Json{{"resultText", "carried"}, {"depositBlocks", "x"}}, std::nullopt,
       Json{{"resultText", "carried"}, {"depositBlocks", "x"}}},
      {"none", other, std::nullopt, other},
  };
  for (const Case& each : cases) {
    Json object = each.members;
    object["wireKind"] = "inspect";
    const ToolResult read = tool_result_from_json(object);
    EXPECT_EQ(read.handoff, each.held) << each.what;
    EXPECT_EQ(read.body, each.body) << each.what;
    // Written back where it leaves, byte for byte.
    Json expected = object;
    for (const char* head : {"id", "name", "transportToolCallId"}) expected[head] = "";
    expected["emittedArguments"] = nullptr;
    EXPECT_EQ(tool_result_json(read).dump(), expected.dump()) << each.what;
    EXPECT_EQ(tool_result_from_json(tool_result_json(read)), read) << each.what;
  }
  // A result that holds the blocks, as a hand-off writes them.
  ToolResult built = tool_result_head(kCall, "inspect");
  built.handoff = HandoffDeposit{{block}};
  Json written = Json::object();
  write_handoff_deposit(*built.handoff, written);
  EXPECT_EQ(tool_result_json(built)["depositBlocks"], written["depositBlocks"]);
  EXPECT_EQ(result_handoff_blocks(built).size(), 1u);
  EXPECT_TRUE(result_handoff_blocks(tool_result_head(kCall, "inspect")).empty());
  EXPECT_EQ(tool_result_from_json(tool_result_json(built)), built);
}

TEST(ToolResult, MemberReadersLookOnlyAtTheToolsMembers) {
  ToolResult result = tool_result_head(kCall, "skill");
  result.body = Json{{"error", "  \n"}, {"skill", 3}, {"content", " body "}};
  EXPECT_EQ(result.text("content"), " body ");
  EXPECT_EQ(result.text("skill"), "");  // no text
  EXPECT_EQ(result.member("id"), nullptr);
  EXPECT_FALSE(result.has_error());
  result.body["error"] = " failed ";
  EXPECT_TRUE(result.has_error());
  result.body = Json("not an object");
  EXPECT_EQ(result.member("error"), nullptr);
  EXPECT_FALSE(result.has_error());
}

}  // namespace
}  // namespace quorvex::tools
