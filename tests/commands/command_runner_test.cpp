#include "commands/command_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::commands {
namespace {

void throws_before_answering(shell::InvokeCall&) { throw std::runtime_error("disk on fire"); }

void answers_then_throws(shell::InvokeCall& call) {
  call.responder.resolve_json_text("true");
  throw std::runtime_error("late trouble");
}

runtime::Task<void> task_throws_before_answering(shell::InvokeCall call) {
  (void)call;
  throw std::runtime_error("task on fire");
  co_return;
}

TEST(CommandRunner, ASyncHandlerThatThrowsIsAnsweredWithItsText) {
  std::vector<shell::Answer> answers;
  shell::InvokeCall call;
  call.command = "vantor_desktop_platform";
  call.responder = shell::Responder([&](shell::Answer answer) { answers.push_back(std::move(answer)); });
  run_sync_command(&throws_before_answering, call);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_EQ(answers[0].json_text, "\"disk on fire\"");
}

TEST(CommandRunner, AnAnsweredCallIsNotAnsweredAgain) {
  std::vector<shell::Answer> answers;
  shell::InvokeCall call;
  call.command = "vantor_desktop_platform";
  call.responder = shell::Responder([&](shell::Answer answer) { answers.push_back(std::move(answer)); });
  run_sync_command(&answers_then_throws, call);  // a second answer would be fatal
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
}

TEST(CommandRunner, ATaskThatThrowsIsAnsweredWithItsText) {
  shell::App app(platform::make_headless_backend(), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  std::promise<shell::Answer> answered;
  auto future = answered.get_future();
  shell::InvokeCall call;
  call.command = "vantor_read_file";
  call.app = &app;
  call.responder = shell::Responder([&answered](shell::Answer answer) { answered.set_value(std::move(answer)); });

  spawn_command_task(&task_throws_before_answering, call);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto answer = future.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json_text, "\"task on fire\"");
  app.runtime().shutdown();
}

}  // namespace
}  // namespace quorvex::commands
