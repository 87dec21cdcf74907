#include "agent/turn/rounds/tool_call_json_forms.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::turn {
namespace {

TEST(ToolCallJsonForms, RendersTransportCallsAsSent) {
  llm::ProviderToolCall call;
  call.id = "c1";
  call.type = "custom";
  call.function = {"workspace.query", "{\"q\": \"cut"};
  call.thought_signature = "sig";
  const Json rendered = records::to_json_value(transport_tool_call_forms({call}));
  ASSERT_EQ(rendered.size(), 1u);
  EXPECT_EQ(rendered[0], Json::parse(R"({"id":"c1","type":"function",
                                         "function":{"name":"workspace.query","arguments":"{\"q\": \"cut"}})"));
  EXPECT_EQ(*records::write_json_text(transport_tool_call_forms({call})),
            R"([{"id":"c1","type":"function","function":{"name":"workspace.query","arguments":"{\"q\": \"cut"}}])");
  EXPECT_EQ(records::to_json_value(transport_tool_call_forms({})), Json::array());
}

TEST(ToolCallJsonForms, RendersExpandedCallsWithTheirArgumentValues) {
  const ExpandedToolCall call{"c1:p1", "workspace_query", "c1", Json::parse(R"(["a",{"b":1}])"), true};
  const Json rendered = records::to_json_value(std::vector<ExpandedToolCall>{call});
  ASSERT_EQ(rendered.size(), 1u);
  EXPECT_EQ(rendered[0], Json::parse(R"({"id":"c1:p1","name":"workspace_query","arguments":["a",{"b":1}],
                                         "transportToolCallId":"c1"})"));
  EXPECT_EQ(records::to_json_value(std::vector<ExpandedToolCall>{}), Json::array());
}

TEST(ToolCallJsonForms, MintsTheInspectCall) {
  TurnWorld world;
  world.model = "vendor/model-1";
  const auto reply = mint_inspect_tool_call(world, {"src/a b.ts", "lib/\"q\".h"}, "");
  EXPECT_EQ(reply.content, "");
  ASSERT_EQ(reply.tool_calls.size(), 1u);
  EXPECT_EQ(reply.tool_calls[0].id, "call_mise_inspect");
  EXPECT_EQ(reply.tool_calls[0].type, "function");
  EXPECT_EQ(reply.tool_calls[0].function.name, "workspace_read_files");
  EXPECT_EQ(reply.tool_calls[0].function.arguments, R"({"paths":["src/a b.ts","lib/\"q\".h"]})");
  EXPECT_EQ(reply.tool_calls[0].thought_signature, std::nullopt);
  EXPECT_EQ(reply.model, "vendor/model-1");
  EXPECT_EQ(reply.finish_reason, "tool_calls");
  EXPECT_EQ(reply.raw_finish_reason, "");
  EXPECT_EQ(reply.request_body, Json::object());
  EXPECT_EQ(reply.reasoning_details, std::nullopt);
  EXPECT_EQ(reply.usage, llm::LlmUsage{});
  EXPECT_EQ(mint_inspect_tool_call(world, {}, " Reading. ").content, " Reading. ");
}

}  // namespace
}  // namespace quorvex::turn
