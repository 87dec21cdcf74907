// Judging a finished check command, cutting its output to a report tail, and finding a running server's
// address among terminal results.

#include "agent/side_calls/verification_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"

namespace quorvex::tools {
namespace {

std::string numbered_lines(int first, int last, std::string_view end = "\n") {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + std::string(end);
  return text;
}

TEST(TerminalReceiptSucceeded, NeedsCompletedAndNoFailingExitCode) {
  struct Case {
    std::string status;
    std::optional<std::int32_t> exit_code;
    bool succeeded;
  };
  const std::vector<Case> cases = {
      {"  Completed ", std::nullopt, true}, {"completed", 0, true},      {"completed", 1, false},
      {"completed", -1, false},             {"running", 0, false},       {"failed", std::nullopt, false},
      {"stopped", 0, false},                {"", std::nullopt, false},   {"COMPLETED", 0, true},
      {"completed.", 0, false},
  };
  for (const Case& c : cases) {
    terminal::TerminalEvent event;
    event.status = c.status;
    event.exit_code = c.exit_code;
    EXPECT_EQ(terminal_receipt_succeeded(event), c.succeeded) << c.status;
  }
}

TEST(OutputTail, KeepsTheLast48LinesAndTheLast2398Bytes) {
  const std::string hundred_lines_of_100 = [] {
    std::string text;
    for (int i = 0; i < 48; ++i) text += std::string(99, static_cast<char>('a' + i % 26)) + "\n";
    return text;
  }();
  const std::string tail_of_48 = hundred_lines_of_100.substr(0, hundred_lines_of_100.size() - 1);
  const std::string exactly_2400 = std::string(2398, 'x') + "\ny";
  struct Case {
    std::string name, output, expected;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"short", "  done \n", "done"},
      {"100 lines", numbered_lines(1, 100), numbered_lines(53, 100).substr(0, numbered_lines(53, 100).size() - 1)},
      {"100 CR LF lines", numbered_lines(1, 100, "\r\n"),
       numbered_lines(53, 100).substr(0, numbered_lines(53, 100).size() - 1)},
      {"a trailing blank line counts as a line", numbered_lines(1, 48) + "\n",
       numbered_lines(2, 48).substr(0, numbered_lines(2, 48).size() - 1)},
      {"48 lines of 100 bytes", hundred_lines_of_100,
       "…\n" + std::string(std::string_view(tail_of_48).substr(tail_of_48.size() - 2398))},
      {"exactly 2400 bytes", "\n" + exactly_2400 + "\n", exactly_2400},
      {"2401 bytes", "w" + exactly_2400, "…\n" + exactly_2400.substr(2)},
      {"one long line", std::string(3000, 'z'), "…\n" + std::string(2398, 'z')},
      {"a cut inside a character moves forward", std::string(10, 'a') + "é" + std::string(2397, 'q'),
       "…\n" + std::string(2397, 'q')},
  };
  for (const Case& c : cases) EXPECT_EQ(output_tail(c.output), c.expected) << c.name;
}

TEST(RunningTerminalUrl, TakesTheFirstLiveResultWithAnAddress) {
  struct Case {
    std::string name;
    std::vector<Json> results;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"a completed result is skipped even with an address, the second list is read",
       {Json{{"terminalStatus", "completed"}, {"detectedUrls", {"http://127.0.0.1:1/"}}},
        Json{{"status", "ready_background"}, {"detectedUrls", Json::array()},
             {"detected_urls", {"  ", " http://localhost:5173/ "}}}},
       "http://localhost:5173/"},
      {"terminalStatus that is not a string hides status",
       {Json{{"terminalStatus", 3}, {"status", "running"}, {"detectedUrls", {"http://a/"}}}},
       ""},
      {"status in capitals with spaces",
       {Json{{"terminalStatus", " RUNNING "}, {"detectedUrls", {"http://b/"}}}},
       "http://b/"},
      {"a live result without an address is passed over",
       {Json{{"status", "running"}}, Json{{"status", "running"}, {"detectedUrls", {7, "http://c/"}}}},
       "http://c/"},
      {"detached does not count here",
       {Json{{"status", "detached"}, {"detectedUrls", {"http://d/"}}}},
       ""},
      {"not an object", {Json("running")}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(running_terminal_url(tool_results_from_json(c.results)), c.url) << c.name;
  ToolResult text_only;
  text_only.wire_kind = "terminal";
  text_only.body = Json("running");
  EXPECT_EQ(running_terminal_url(std::vector<ToolResult>{text_only}), "") << "members that are not an object";
}

TerminalResultFacts facts(const Json& result) { return read_tool_input_or_empty<TerminalResultFacts>(result); }

TEST(TerminalResultReaders, FirstUrlAndLiveness) {
  EXPECT_EQ(first_detected_url(facts(Json{{"detectedUrls", {" ", "x "}}, {"detected_urls", {"y"}}})), "x");
  EXPECT_EQ(first_detected_url(facts(Json{{"detectedUrls", "http://a/"}, {"detected_urls", {"y"}}})), "y");
  EXPECT_EQ(first_detected_url(facts(Json::array())), "");
  EXPECT_EQ(first_detected_url(facts(Json{{"detectedUrls", {3, nullptr, " ", " http://z/ "}}})), "http://z/");
  EXPECT_EQ(first_detected_url(facts(Json{{"detectedUrls", nullptr}, {"detected_urls", {" y"}}})), "y");
  EXPECT_EQ(first_detected_url(facts(Json{{"detectedUrls", {"  "}}, {"detected_urls", {false}}})), "");
  struct Case {
    Json result;
    bool live;
  };
  const std::vector<Case> cases = {
      {Json{{"terminalStatus", " "}, {"status", "detached"}}, true},
      {Json{{"terminalStatus", "blocked_for_input"}}, true},
      {Json{{"terminalStatus", "completed"}, {"status", "running"}}, false},
      {Json{{"status", "ready_background"}}, true},
      {Json{{"status", "Running"}}, false},
      {Json::object(), false},
      {Json{{"terminalStatus", 3}, {"status", "running"}}, true},
      {Json{{"terminalStatus", nullptr}, {"status", " detached "}}, true},
      {Json{{"terminalStatus", " detached "}, {"status", "completed"}}, true},
      {Json{{"status", Json::array({"running"})}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_terminal_still_live(facts(c.result)), c.live) << c.result.dump();
}

}  // namespace
}  // namespace quorvex::tools
