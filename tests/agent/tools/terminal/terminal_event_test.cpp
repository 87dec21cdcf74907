#include "agent/tools/terminal/terminal_event.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::tools {
namespace {

TerminalEvent parsed(const std::string& packet) {
  auto event = parse_terminal_event(packet);
  EXPECT_TRUE(event.ok()) << packet << ": " << (event.ok() ? "" : event.error());
  return event.ok() ? *event : TerminalEvent{};
}

TEST(TerminalEventPacket, UnreadablePacketsFailWithTheirTexts) {
  const struct {
    std::string packet;
    std::string error_start;
  } cases[] = {
      {R"({"text":"only text"})", "terminal packet missing boundary"},
      {R"([{"boundary":{}}])", "terminal packet missing boundary"},
      {R"("boundary")", "terminal packet missing boundary"},
      {R"({"text":"x","boundary":{"status":"run)", "terminal packet parse: "},
      {"", "terminal packet parse: "},
  };
  for (const auto& each : cases) {
    auto event = parse_terminal_event(each.packet);
    ASSERT_FALSE(event.ok()) << each.packet;
    EXPECT_EQ(event.error().rfind(each.error_start, 0), 0u) << each.packet << " -> " << event.error();
  }
  // The reader's own message follows the prefix.
  auto truncated = parse_terminal_event(R"({"boundary":{)");
  ASSERT_FALSE(truncated.ok());
  EXPECT_GT(truncated.error().size(), std::string("terminal packet parse: ").size());
}

TEST(TerminalEventPacket, BoundariesThatHoldNothingGiveTheDefaultEvent) {
  for (const char* packet : {R"({"boundary":{}})", R"({"boundary":null})", R"({"boundary":[1,2]})",
                             R"({"boundary":"done","text":"x"})"}) {
    EXPECT_EQ(parsed(packet), TerminalEvent{}) << packet;
  }
}

TEST(TerminalEventPacket, ReadsEveryMemberUnderItsOwnName) {
  const TerminalEvent event = parsed(R"({"text":"Terminal Command Receipt","boundary":{
      "status":"completed","reason":"process_exited","command":"npm test","cwd":"/w",
      "sessionId":"desktoppty_1","intent":"verify_project","exitCode":2,
      "detectedUrls":["http://127.0.0.1:5173/"],"recentOutput":"  fail\n",
      "runAppBuildStatus":"failed","runAppBuildErrors":[{"kind":"type_error","path":" src/a.ts ","line":3}],
      "stdinPolicy":"closed","spawnModality":"pty","pid":4242,"extra":true}})");
  TerminalEvent expected;
  expected.status = "completed";
  expected.reason = "process_exited";
  expected.command = "npm test";
  expected.cwd = "/w";
  expected.session_id = "desktoppty_1";
  expected.intent = "verify_project";
  expected.exit_code = 2;
  expected.detected_urls = {"http://127.0.0.1:5173/"};
  expected.recent_output = "  fail\n";
  expected.run_app_build_status = "failed";
  expected.run_app_build_errors = {{"type_error", "src/a.ts", 3}};
  expected.stdin_policy = "closed";
  expected.spawn_modality = "pty";
  expected.pid = 4242;
  EXPECT_EQ(event, expected);
}

TEST(TerminalEventPacket, NumbersAreTakenOnlyAsIntegersOfTheirRange) {
  const struct {
    std::string members;
    std::optional<std::int32_t> exit_code;
    std::optional<std::uint32_t> pid;
  } cases[] = {
      {R"("exitCode":-1,"pid":0)", -1, 0u},
      {R"("exitCode":1.0,"pid":-5)", std::nullopt, std::nullopt},
      {R"("exitCode":"1","pid":"7")", std::nullopt, std::nullopt},
      {R"("exitCode":null,"pid":null)", std::nullopt, std::nullopt},
      // Low 32 bits of what fits 64 bits; beyond the signed range nothing.
      {R"("exitCode":4294967297,"pid":4294967298)", 1, 2u},
      {R"("exitCode":-4294967295)", 1, std::nullopt},
      {R"("exitCode":18446744073709551615,"pid":18446744073709551615)", std::nullopt, 4294967295u},
  };
  for (const auto& each : cases) {
    const TerminalEvent event = parsed(R"({"boundary":{)" + each.members + "}}");
    EXPECT_EQ(event.exit_code, each.exit_code) << each.members;
    EXPECT_EQ(event.pid, each.pid) << each.members;
  }
}

TEST(TerminalEventPacket, ListsKeepOnlyTheirReadableElements) {
  const TerminalEvent event = parsed(R"({"boundary":{
      "detectedUrls":["http://a/",3,null,{"u":1},"http://b/"],
      "runAppBuildErrors":[{"path":"a.ts","line":0},{"path":"  ","line":2},{"path":"b.ts","line":2},
                           {"path":"c.ts","line":1.5},{"path":"d.ts","line":-1},
                           {"kind":"lint","path":"e.ts","line":9},"x",{"path":7,"line":1}]}})");
  EXPECT_EQ(event.detected_urls, (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_EQ(event.run_app_build_errors,
            (std::vector<RunAppBuildError>{{"parse_error", "b.ts", 2}, {"lint", "e.ts", 9}}));
  // Lists of another type are empty.
  const TerminalEvent other = parsed(R"({"boundary":{"detectedUrls":"http://a/","runAppBuildErrors":{}}})");
  EXPECT_TRUE(other.detected_urls.empty());
  EXPECT_TRUE(other.run_app_build_errors.empty());
}

TEST(TerminalEventPacket, OnlyTheExactMemberNamesAreRead) {
  const TerminalEvent event =
      parsed(R"({"boundary":{"session_id":"desktoppty_9","exit_code":3,"status":7,"Reason":"x"}})");
  EXPECT_EQ(event, TerminalEvent{});
}

TEST(TerminalEventPacket, TheCoresWrittenFormReadsBackTheSameEvent) {
  TerminalEvent event;
  event.status = "ready_background";
  event.intent = "run_app";
  event.exit_code = -2;
  event.detected_urls = {"http://localhost:3000"};
  event.run_app_build_errors = {{"syntax_error", "src/main.rs", 12}};
  event.pid = 31;
  EXPECT_EQ(parsed(R"({"text":"t","boundary":)" + terminal::terminal_event_json(event) + "}"), event);
  EXPECT_EQ(parsed(R"({"text":"t","boundary":)" + terminal::terminal_event_json(TerminalEvent{}) + "}"),
            TerminalEvent{});
}

}  // namespace
}  // namespace quorvex::tools
