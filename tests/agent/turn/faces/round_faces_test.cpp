#include "agent/turn/faces/round_faces.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::turn {
namespace {

TEST(RoundFaces, OnlyCallsWithAnIdAndAnOfferedToolArePainted) {
  std::vector<std::pair<std::string, Json>> sent;
  const feed::HostTurnEventEmitter emit = [&](const std::optional<std::string>&, const std::string& event,
                                              const Json& payload) { sent.emplace_back(event, payload); };
  feed::HostTurnFeedIdentity identity;
  identity.chat_id = "chat-1";
  identity.session_id = "s";
  identity.turn_id = "t";
  identity.wake_index = 1;
  std::vector<ExpandedToolCall> calls = {
      {" c1 ", " workspace.read_files ", "c1", Json{{"paths", {"a.rs"}}}, false},
      {"  ", "workspace_query", "", Json::object(), false},
      {"c3", "no_such_tool", "c3", Json::object(), false},
      {"c4", "mcp_call", "c4", Json{{"server", " git "}, {"arguments", {{"x", 1}}}}, false},
  };
  emit_paint_face(emit, identity, calls);
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& [event, payload] : sent) {
    EXPECT_EQ(event, feed::kHostTurnFeedEvent);
    EXPECT_EQ(payload["delta"]["kind"], "paint_face");
    EXPECT_EQ(payload["turnId"], "t");
    EXPECT_FALSE(payload.contains("llm"));
  }
  const Json& read = sent[0].second["delta"]["face"];
  EXPECT_EQ(read["id"], "c1");
  EXPECT_EQ(read["name"], "workspace_read_files");
  EXPECT_EQ(read["metadata"]["transportToolName"], "workspace.read_files");
  EXPECT_FALSE(read["metadata"].contains("streamIndex"));
  EXPECT_EQ(read["args"], Json::parse(R"({"paths":["a.rs"]})"));
  const Json& mcp = sent[1].second["delta"]["face"];
  EXPECT_EQ(mcp["args"], Json::parse(R"({"server":"git"})"));
  EXPECT_EQ(mcp["metadata"]["streamedToolStart"], true);
}

TEST(RoundFaces, FeedFormsOfNotesAndCalls) {
  EXPECT_EQ(records::to_json_value(std::vector<ToolCallExpandNote>{}), Json::array());
  EXPECT_EQ(records::to_json_value(tool_call_refs({})), Json::array());
  EXPECT_EQ(
      records::to_json_value(
          std::vector<ToolCallExpandNote>{{"t1", "swissarmyknife", "nothing", "unknown_action", "no such tool"}}),
      Json::parse(R"([{"transportToolCallId":"t1","transportName":"swissarmyknife","actionName":"nothing",
                              "reason":"unknown_action","detail":"no such tool"}])"));
  EXPECT_EQ(records::to_json_value(tool_call_refs({{"c1:p1", "workspace_query", "c1", Json::object(), false}})),
            Json::parse(R"([{"id":"c1:p1","name":"workspace_query","transportToolCallId":"c1"}])"));
}

}  // namespace
}  // namespace quorvex::turn
