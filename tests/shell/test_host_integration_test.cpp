// The test host end to end: JSON lines in, answers and events out.
#include <gtest/gtest.h>

#include "testing/test_host_process.h"

namespace quorvex::testing {
namespace {

TEST(TestHost, UnknownCommandsAnswerNotFound) {
  TestHostProcess host;
  auto answer = host.call("vantor_nope_nope");
  ASSERT_TRUE(answer) << host.stderr_text();
  EXPECT_EQ(*answer, (Json{{"id", 1}, {"ok", false}, {"error", "Command vantor_nope_nope not found"}}));
  auto plugin = host.call("plugin:nobody|thing");
  ASSERT_TRUE(plugin);
  EXPECT_EQ((*plugin)["error"], "Command plugin:nobody|thing not found");
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST(TestHost, MalformedLinesAnswerAnErrorAndTheHostGoesOn) {
  TestHostProcess host;
  const char* lines[] = {
      "not json",
      "[1,2]",
      R"({"command":"vantor_x"})",                      // no id
      R"({"id":1})",                                    // no command
      R"({"id":1,"command":""})",
      R"({"id":1,"command":"vantor_x","args":[1]})",
      R"({"id":1,"command":"vantor_x","window":7})",
      R"({"dialogAnswer":"relative/path"})",
  };
  for (const char* line : lines) {
    host.send_line(line);
    auto refusal = host.next_answer(nullptr);
    ASSERT_TRUE(refusal) << line;
    EXPECT_EQ((*refusal)["ok"], false) << line;
    EXPECT_TRUE((*refusal)["error"].is_string()) << line;
  }
  // Ids are echoed as given, whatever their JSON type.
  host.send_line(R"({"id":{"n":[1]},"command":"vantor_still_here"})");
  auto answer = host.next_answer(Json{{"n", {1}}});
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["error"], "Command vantor_still_here not found");
  EXPECT_TRUE(host.stray_lines().empty());
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST(TestHost, PageEmitsComeOutAsEventLines) {
  TestHostProcess host;
  auto to_all = host.call("plugin:event|emit", Json{{"event", "vantor://ping"}, {"payload", {{"n", 1}}}});
  ASSERT_TRUE(to_all);
  EXPECT_EQ((*to_all)["ok"], true);
  auto event = host.next_event("vantor://ping");
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, (Json{{"event", "vantor://ping"}, {"target", nullptr}, {"payload", {{"n", 1}}}}));

  ASSERT_TRUE(host.call("plugin:event|emit_to", Json{{"target", "workspace-1"}, {"event", "e"}}));
  auto addressed = host.next_event("e");
  ASSERT_TRUE(addressed);
  EXPECT_EQ((*addressed)["target"], "workspace-1");
  EXPECT_EQ(host.events().size(), 2u);
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST(TestHost, ClosingInputAnswersEveryPendingCallThenExitsZero) {
  TestHostProcess host;
  // Sent back to back and input closed at once: every call is still answered.
  for (int i = 0; i < 20; ++i) host.send_call("vantor_pending_" + std::to_string(i));
  auto exit = host.close_and_wait();
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(host.next_answer(i)) << i;
}

TEST(TestHost, RunsWithTheGivenHome) {
  TestHostProcess host;
  ASSERT_FALSE(host.home().empty());
  EXPECT_TRUE(std::filesystem::is_directory(host.home()));
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::testing
