// The dispatcher of a round's tool calls through the test host: the checks every call passes
// before its arm runs (known tool, folder binding, stopped turn), in the model's order, with one
// result and one receipt per call.

#include <gtest/gtest.h>

#include <string>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::dispatch {
namespace {

using testing::answer_value;

Json dispatched_call(const std::string& id, const std::string& name, Json arguments = Json::object()) {
  return Json{{"id", id}, {"name", name}, {"arguments", std::move(arguments)}};
}

Json round_args(const std::string& thread_id, Json calls) {
  return Json{{"threadId", thread_id}, {"windowLabel", "main"}, {"calls", std::move(calls)}};
}

class ToolRoundDispatchHost : public testing::HostTest {};

TEST_F(ToolRoundDispatchHost, AnEmptyRoundAnswersNothing) {
  const Json round = answer_value(host().call("test_host_tool_round", round_args("t1", Json::array())));
  EXPECT_EQ(round["results"], Json::array());
  EXPECT_EQ(round["toolEvents"], Json::array());
}

TEST_F(ToolRoundDispatchHost, FolderBoundToolsOfAnUnboundChatAreRefusedAndUnknownNamesEchoed) {
  const Json round = answer_value(host().call(
      "test_host_tool_round",
      round_args("t1", Json::array({dispatched_call("q1", "workspace_query", {{"query", "a"}}),
                                    dispatched_call("q2", "workspace.query", {{"query", "b"}}),
                                    dispatched_call("x1", " Nope.tool "), dispatched_call("r1", "read_file", {{"paths", {"a.ts"}}}),
                                    dispatched_call("c1", "Workspace_Query")}))));
  const std::string refusal =
      "Chat `t1` has no folder bind. File inspection, file mutation, and terminal tools are unavailable "
      "until the user opens a folder.";
  ASSERT_EQ(round["results"].size(), 5u);
  ASSERT_EQ(round["toolEvents"].size(), 5u);
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(round["results"][i]["error"], refusal) << i;
    EXPECT_EQ(round["toolEvents"][i]["status"], "error") << i;
  }
  EXPECT_EQ(round["results"][2]["error"], "Unknown desktop tool:  Nope.tool ");
  // The lookup is case-sensitive.
  EXPECT_EQ(round["results"][4]["error"], "Unknown desktop tool: Workspace_Query");
  EXPECT_EQ(round["results"][4]["wireKind"], "reject");
}

TEST_F(ToolRoundDispatchHost, AStoppedTurnStopsEveryCallLeft) {
  const Json args{{"threadId", "t1"},
                  {"windowLabel", "main"},
                  {"stopAfterMs", 0},
                  {"calls", Json::array({dispatched_call("s1", "user_snippets_search", {{"query", "x"}}),
                                         dispatched_call("s2", "user_snippets_search", {{"query", "y"}})})}};
  const Json round = answer_value(host().call("test_host_tool_round", args));
  ASSERT_EQ(round["toolEvents"].size(), 2u);
  for (int i : {0, 1}) {
    EXPECT_EQ(round["toolEvents"][i]["status"], "stopped");
    EXPECT_EQ(round["toolEvents"][i]["label"], "Snippet stopped");
    EXPECT_EQ(round["results"][i]["error"], "Stopped by user.");
    EXPECT_EQ(round["results"][i]["stopped"], true);
  }
}

}  // namespace
}  // namespace quorvex::dispatch
