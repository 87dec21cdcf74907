#include "commands/cancel_tool_request.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::commands {
namespace {

TEST(CancelToolRequest, ReadsTheObjectAndArrayForms) {
  struct Case {
    const char* json;
    const char* thread_id;
    const char* call_id;
  };
  const Case cases[] = {
      {R"({"threadId": "t1", "callId": "c1"})", "t1", "c1"},
      {R"({"callId": "c1", "threadId": "t1"})", "t1", "c1"},
      {R"({"threadId": " t1 ", "callId": "", "extra": [1, 2], "thread_id": 5})", " t1 ", ""},  // unknown keys ignored
      {R"(["t1", "c1"])", "t1", "c1"},
  };
  for (const auto& c : cases) {
    auto request = read_host_chat_turn_cancel_tool_request(Json::parse(c.json));
    ASSERT_TRUE(request.ok()) << c.json << ": " << request.error();
    EXPECT_EQ(request->thread_id, c.thread_id);
    EXPECT_EQ(request->call_id, c.call_id);
  }
}

TEST(CancelToolRequest, RefusesWhatCannotBeRead) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"threadId": "t1"})", "missing field `callId`"},
      {R"({"callId": "c1"})", "missing field `threadId`"},
      {R"({})", "missing field `threadId`"},
      {R"({"threadId": 7, "callId": "c1"})", "invalid type: integer `7`, expected a string"},
      {R"({"threadId": "t1", "callId": null})", "invalid type: null, expected a string"},
      {R"({"threadId": "t1", "callId": {"id": 1}})", "invalid type: map, expected a string"},
      {R"({"threadId": "t1", "callId": 1.5})", "invalid type: floating point `1.5`, expected a string"},
      {R"("t1:c1")", "invalid type: string \"t1:c1\", expected struct HostChatTurnCancelToolRequest"},
      {R"(null)", "invalid type: null, expected struct HostChatTurnCancelToolRequest"},
      {R"(true)", "invalid type: boolean `true`, expected struct HostChatTurnCancelToolRequest"},
      {R"(42)", "invalid type: integer `42`, expected struct HostChatTurnCancelToolRequest"},
      {R"([])", "invalid length 0, expected struct HostChatTurnCancelToolRequest with 2 elements"},
      {R"(["t1"])", "invalid length 1, expected struct HostChatTurnCancelToolRequest with 2 elements"},
      {R"(["t1", "c1", "x"])", "invalid length 3, expected fewer elements in array"},
      {R"(["t1", false])", "invalid type: boolean `false`, expected a string"},
      {R"([1])", "invalid type: integer `1`, expected a string"},  // elements are read before the length is judged
  };
  for (const auto& c : cases) {
    auto request = read_host_chat_turn_cancel_tool_request(Json::parse(c.json));
    ASSERT_FALSE(request.ok()) << c.json;
    EXPECT_EQ(request.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace quorvex::commands
