#include "commands/core/args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "records/command_request_records.h"

namespace quorvex::commands {
namespace {

using records::read_host_chat_turn_cancel_tool_request;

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

namespace quorvex::commands {
namespace {

TEST(Args, TypedReadsUseTheRecordEngine) {
  shell::InvokeCall call;
  call.command = "vantor_search_snippets";
  call.args = Json{{"limit", 7}, {"forAgent", nullptr}, {"query", 3}};

  auto limit = read_optional_arg<std::uint32_t>(call, "limit");
  ASSERT_TRUE(limit.ok()) << limit.error();
  EXPECT_EQ(limit.value(), std::optional<std::uint32_t>(7));
  auto for_agent = read_optional_arg<bool>(call, "forAgent");  // null gives none
  ASSERT_TRUE(for_agent.ok());
  EXPECT_FALSE(for_agent->has_value());
  auto absent = read_optional_arg<std::string>(call, "creator");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());

  EXPECT_EQ(read_arg<std::string>(call, "query").error(),
            "invalid args `query` for command `vantor_search_snippets`: invalid type: integer `3`, expected a string");
  EXPECT_EQ(read_arg<std::string>(call, "id").error(), "command vantor_search_snippets missing required key id");
  call.args = shell::RawBytes{};
  EXPECT_EQ(read_optional_arg<std::string>(call, "creator").error(),
            "command vantor_search_snippets expected a value for key creator but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace quorvex::commands
