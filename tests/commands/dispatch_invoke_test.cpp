#include "commands/dispatch_invoke.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"
#include "agent/core/round/tool_cancel_tokens.h"

namespace quorvex::commands {
namespace {

// Collects the answers of calls made without a running application: enough
// for the commands that answer on the calling thread.
class DispatchTest : public ::testing::Test {
 protected:
  shell::InvokeCall make_call(std::string command, Json args = Json::object()) {
    shell::InvokeCall call;
    call.command = std::move(command);
    call.args = std::move(args);
    call.window_label = "main";
    call.responder = shell::Responder([this](shell::Answer answer) { answers_.push_back(std::move(answer)); });
    return call;
  }

  // Dispatches and expects one answer before dispatch_invoke returns.
  shell::Answer answer_now(std::string command, Json args = Json::object()) {
    answers_.clear();
    auto call = make_call(std::move(command), std::move(args));
    EXPECT_TRUE(dispatch_invoke(call));
    EXPECT_EQ(answers_.size(), 1u);
    return answers_.empty() ? shell::Answer{} : answers_.back();
  }

  std::vector<shell::Answer> answers_;
};

TEST_F(DispatchTest, UnknownNamesAreLeftToTheShellUntouched) {
  for (const char* name : {"vantor_nope_nope", "Vantor_read_file", "vantor_read_file ", "vantor_list_di", ""}) {
    auto call = make_call(name, Json{{"request", 1}});
    EXPECT_FALSE(dispatch_invoke(call)) << name;
    EXPECT_EQ(call.command, name);
    EXPECT_EQ(std::get<Json>(call.args), (Json{{"request", 1}}));
    EXPECT_TRUE(call.responder.valid());
    EXPECT_FALSE(call.responder.answered());
  }
  EXPECT_TRUE(answers_.empty());
}

TEST_F(DispatchTest, PlatformAnswersLinux) {
  const auto answer = answer_now("vantor_desktop_platform");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json_text, "\"linux\"");
}

TEST_F(DispatchTest, SyncRecordingCommandsAnswerBeforeReturning) {
  const auto claim = answer_now("vantor_native_audio_claim_chunk", Json{{"sessionId", "q"}, {"sequence", 1}});
  EXPECT_FALSE(claim.ok);
  EXPECT_EQ(Json::parse(claim.json_text), Json("Native audio chunks are transcribed by the host."));
  // Without a running application the registry is not there: said, not fatal.
  const auto abort = answer_now("vantor_native_audio_abort_recording", Json{{"sessionId", "q"}});
  EXPECT_FALSE(abort.ok);
  EXPECT_EQ(Json::parse(abort.json_text).get<std::string>().rfind("state not managed for key `registry`", 0), 0u)
      << abort.json_text;
}

TEST_F(DispatchTest, CancelToolAnswersTrueOnceThenFalse) {
  runtime::CancellationToken token;
  auto guard = tools::register_tool_cancel_token("dispatch-thread", "dispatch-call", token);
  const Json args = {{"request", {{"threadId", "  dispatch-thread\t"}, {"callId", "dispatch-call"}}}};

  auto first = answer_now("vantor_host_chat_turn_cancel_tool", args);
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.json_text, "true");
  EXPECT_TRUE(token.is_cancelled());

  auto second = answer_now("vantor_host_chat_turn_cancel_tool", args);
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.json_text, "false");
}

TEST_F(DispatchTest, CancelToolReadsTheArrayForm) {
  runtime::CancellationToken token;
  auto guard = tools::register_tool_cancel_token("dispatch-thread-2", "call-a", token);
  auto answer = answer_now("vantor_host_chat_turn_cancel_tool",
                           Json{{"request", Json::array({"dispatch-thread-2", " call-a "})}});
  EXPECT_EQ(answer.json_text, "true");
  EXPECT_TRUE(token.is_cancelled());
}

TEST_F(DispatchTest, CancelToolWithBadArgumentsTouchesNoEntry) {
  runtime::CancellationToken token;
  auto guard = tools::register_tool_cancel_token("dispatch-thread-3", "call-b", token);
  struct Case {
    shell::InvokeArgs args;
    const char* error;
  };
  const Case cases[] = {
      {Json::object(), "command vantor_host_chat_turn_cancel_tool missing required key request"},
      {Json{{"threadId", "dispatch-thread-3"}, {"callId", "call-b"}},
       "command vantor_host_chat_turn_cancel_tool missing required key request"},
      {Json{{"request", {{"threadId", "dispatch-thread-3"}}}},
       "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: missing field `callId`"},
      {Json{{"request", {{"threadId", "dispatch-thread-3"}, {"callId", 7}}}},
       "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: invalid type: integer `7`, "
       "expected a string"},
      {Json{{"request", Json::array({"dispatch-thread-3"})}},
       "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: invalid length 1, expected struct "
       "HostChatTurnCancelToolRequest with 2 elements"},
      {Json{{"request", "dispatch-thread-3:call-b"}},
       "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: invalid type: string "
       "\"dispatch-thread-3:call-b\", expected struct HostChatTurnCancelToolRequest"},
      {shell::RawBytes{'{', '}'},
       "command vantor_host_chat_turn_cancel_tool expected a value for key request but the IPC call used a bytes "
       "payload"},
  };
  for (const auto& c : cases) {
    answers_.clear();
    auto call = make_call("vantor_host_chat_turn_cancel_tool");
    call.args = c.args;
    ASSERT_TRUE(dispatch_invoke(call));
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_FALSE(answers_[0].ok);
    EXPECT_EQ(Json::parse(answers_[0].json_text), Json(c.error));
  }
  EXPECT_FALSE(token.is_cancelled());
  EXPECT_TRUE(tools::cancel_registered_tool_call("dispatch-thread-3", "call-b"));  // the entry is still there
}

// Asynchronous commands need the application's runtime.
TEST(DispatchTaskTest, TaskCommandsAnswerFromTheirTask) {
  shell::App app(platform::make_headless_backend(), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  std::promise<shell::Answer> answered;
  auto future = answered.get_future();

  shell::InvokeCall call;
  call.command = "vantor_native_audio_stop_recording";
  call.args = Json{{"sessionId", "q"}};
  call.window_label = "main";
  call.app = &app;
  call.responder = shell::Responder([&answered](shell::Answer answer) { answered.set_value(std::move(answer)); });

  ASSERT_TRUE(dispatch_invoke(call));
  EXPECT_FALSE(call.responder.valid());  // the call was moved into the task

  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto answer = future.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(Json::parse(answer.json_text).get<std::string>().rfind("state not managed for key `registry`", 0), 0u)
      << answer.json_text;
  app.runtime().shutdown();
}

}  // namespace
}  // namespace quorvex::commands
