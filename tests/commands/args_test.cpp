#include "commands/args.h"

#include <gtest/gtest.h>

#include "commands/cancel_tool_request.h"

namespace quorvex::commands {
namespace {

shell::InvokeCall call_with(shell::InvokeArgs args) {
  shell::InvokeCall call;
  call.command = "vantor_host_chat_turn_cancel_tool";
  call.args = std::move(args);
  return call;
}

TEST(Args, TakesTheValueUnderTheKey) {
  auto call = call_with(Json{{"request", Json{{"threadId", "t"}}}, {"other", 1}});
  auto value = take_arg(call, "request");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), (Json{{"threadId", "t"}}));

  auto null_value = take_arg(call_with(Json{{"request", nullptr}}), "request");
  ASSERT_TRUE(null_value.ok());  // present but null: the reader decides
  EXPECT_TRUE(null_value.value().is_null());
}

TEST(Args, MissingKeyAndBytesPayloadHaveTheirTexts) {
  const char* missing = "command vantor_host_chat_turn_cancel_tool missing required key request";
  EXPECT_EQ(take_arg(call_with(Json::object()), "request").error(), missing);
  EXPECT_EQ(take_arg(call_with(Json{{"Request", 1}}), "request").error(), missing);  // keys are exact
  EXPECT_EQ(take_arg(call_with(Json(nullptr)), "request").error(), missing);
  EXPECT_EQ(take_arg(call_with(Json::array({1})), "request").error(), missing);
  EXPECT_EQ(take_arg(call_with(shell::RawBytes{1, 2, 3}), "request").error(),
            "command vantor_host_chat_turn_cancel_tool expected a value for key request but the IPC call used a "
            "bytes payload");
}

TEST(Args, ReaderErrorsNameTheKeyAndCommand) {
  EXPECT_EQ(invalid_args("request", "vantor_chat_lane_bind", "missing field `folder`"),
            "invalid args `request` for command `vantor_chat_lane_bind`: missing field `folder`");

  auto read = read_arg(call_with(Json{{"request", Json{{"threadId", "t"}}}}), "request",
                       read_host_chat_turn_cancel_tool_request);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(),
            "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: missing field `callId`");

  // A missing key is not wrapped: the reader never ran.
  auto missing = read_arg(call_with(Json::object()), "request", read_host_chat_turn_cancel_tool_request);
  EXPECT_EQ(missing.error(), "command vantor_host_chat_turn_cancel_tool missing required key request");

  auto ok = read_arg(call_with(Json{{"request", Json::array({"t", "c"})}}), "request",
                     read_host_chat_turn_cancel_tool_request);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->call_id, "c");
}

}  // namespace
}  // namespace quorvex::commands
