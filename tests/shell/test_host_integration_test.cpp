// The test host end to end: JSON lines in, answers and events out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/host_test.h"
#include "testing/test_host_process.h"
#include "testing/test_host_run.h"

namespace quorvex::testing {
namespace {

class TestHost : public HostTest {};

TEST_F(TestHost, UnknownCommandsAnswerNotFound) {
  TestHostProcess& host = this->host();
  auto answer = host.call("vantor_nope_nope");
  ASSERT_TRUE(answer) << host.stderr_text();
  EXPECT_EQ(*answer, (Json{{"id", 1}, {"ok", false}, {"error", "Command vantor_nope_nope not found"}}));
  auto plugin = host.call("plugin:nobody|thing");
  ASSERT_TRUE(plugin);
  EXPECT_EQ((*plugin)["error"], "Command plugin:nobody|thing not allowed by ACL");
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

// The page's own plugin calls go through; a command the application does not grant, a window it
// does not name and a document inside the window that is not its page (a frame) are refused.
TEST_F(TestHost, PluginCommandsFollowThePermissionTable) {
  TestHostProcess& host = this->host();
  auto loaded = host.call("plugin:store|load", Json{{"path", "permissions.json"}}, "workspace-2");
  ASSERT_TRUE(loaded) << host.stderr_text();
  ASSERT_EQ((*loaded)["ok"], true) << *loaded;
  const Json rid = (*loaded)["value"];
  auto set = host.call("plugin:store|set", Json{{"rid", rid}, {"key", "k"}, {"value", 1}});
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)["ok"], true) << *set;
  auto got = host.call("plugin:store|get", Json{{"rid", rid}, {"key", "k"}});
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["value"], Json::array({1, true}));
  auto current = host.call("plugin:deep-link|get_current");
  ASSERT_TRUE(current);
  EXPECT_EQ((*current)["ok"], true) << *current;

  struct Case {
    const char* command;
    const char* window;
    const char* context;
  };
  const Case refused[] = {
      {"plugin:deep-link|register", "main", "local"},
      {"plugin:window|set_title", "workspace-1", "local"},
      {"plugin:store|get", "settings", "local"},
      {"plugin:store|get", "main", "remote"},
      {"vantor_desktop_platform", "main", "remote"},
  };
  int id = 100;
  for (const auto& c : refused) {
    host.send_line(Json{{"id", ++id}, {"command", c.command}, {"args", {{"rid", rid}, {"key", "k"}}},
                        {"window", c.window}, {"context", c.context}}
                       .dump());
    auto answer = host.next_answer(id);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(*answer, (Json{{"id", id}, {"ok", false},
                             {"error", std::string("Command ") + c.command + " not allowed by ACL"}}));
  }
  auto own = host.call("vantor_desktop_platform", Json::object(), "settings");
  ASSERT_TRUE(own);
  EXPECT_EQ((*own)["ok"], true);
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(TestHost, MalformedLinesAnswerAnErrorAndTheHostGoesOn) {
  TestHostProcess& host = this->host();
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

// An object nested `levels` deep: {"a":{"a":...1...}}.
std::string nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  return text + "1" + std::string(levels, '}');
}

TEST_F(TestHost, RefusesLinesNestedDeeperThanARecordAndGoesOn) {
  TestHostProcess& host = this->host();
  const struct {
    std::string line;
    std::string error;  // the start of the refusal's text
  } cases[] = {
      {R"({"id":1,"command":"vantor_desktop_platform","args":)" + nested(60'000) + "}",
       "the line cannot be read: recursion limit exceeded at line 1 column "},
      {R"({"id":2,"command":"vantor_desktop_platform","args":{"deep":[)" + nested(200) + "]}}",
       "the line cannot be read: recursion limit exceeded at line 1 column "},
      {std::string(60'000, '[') + std::string(60'000, ']'), "the line is not a JSON object"},
      {std::string(60'000, '['), "the line is not JSON: EOF while parsing a list at line 1 column 60000"},
  };
  for (const auto& c : cases) {
    host.send_line(c.line);
    auto refusal = host.next_answer(nullptr);
    ASSERT_TRUE(refusal) << c.error << "\n" << host.stderr_text();
    EXPECT_EQ((*refusal)["ok"], false);
    const std::string error = (*refusal)["error"].get<std::string>();
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // As deep as a record may nest is still a call.
  auto nested_call = host.call("vantor_desktop_platform", Json{{"deep", Json::parse(nested(120))}});
  EXPECT_EQ(answer_value(nested_call), "linux");
  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

TEST_F(TestHost, EchoesIdsExactlyAsWritten) {
  const std::vector<std::string> ids = {"123456789012345678901234567890",
                                        "-0",
                                        "1.50",
                                        "1e400",
                                        "-12.5E-3",
                                        "18446744073709551616",
                                        R"("text")",
                                        R"("t\u0065xt \"q\"")",
                                        R"({"a":1})",
                                        R"({ "b" : [ 1 , 2 ] , "a" : null })",
                                        "[1,2]",
                                        "true",
                                        "null"};
  std::vector<std::string> lines;
  for (const std::string& id : ids) {
    lines.push_back(R"({"command": "vantor_desktop_platform", "id":  )" + id + " }");
  }
  const ChildResult run = run_test_host(lines);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> out = output_lines(run.out);
  for (const std::string& id : ids) {
    const std::string expected = R"({"id":)" + id + R"(,"ok":true,"value":"linux"})";
    EXPECT_NE(std::find(out.begin(), out.end(), expected), out.end()) << expected << "\n" << run.out;
  }
}

TEST_F(TestHost, PageEmitsComeOutAsEventLines) {
  TestHostProcess& host = this->host();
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

// An event's line byte for byte: keys in byte order, text as it stands but for the escapes JSON
// needs, numbers as the JSON library writes them, and the target last.
TEST_F(TestHost, EventLinesAreWrittenByteForByte) {
  const std::string payload =
      R"({"z":[1,-7,2.5,-0.0,1e300,18446744073709551615,"caf\u00e9 \u20ac\ud83d\ude00 \n\t\"\\\u0001\u007f/"],)"
      R"("a":{"t":true,"nested":null,"f":false},"m":"","\u00e9":{"b":[],"a":{}}})";
  const ChildResult run = run_test_host({
      R"({"id":1,"command":"plugin:event|emit","args":{"event":"vantor://pin","payload":)" + payload + "}}",
      R"({"id":2,"command":"plugin:event|emit_to","args":{"target":"workspace-\u00e9","event":"e\"q","payload":"x"}})",
  });
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> out = output_lines(run.out);
  const std::vector<std::string> expected = {
      "{\"event\":\"vantor://pin\",\"payload\":{\"a\":{\"f\":false,\"nested\":null,\"t\":true},\"m\":\"\","
      "\"z\":[1,-7,2.5,-0.0,1e+300,18446744073709551615,\"caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 \\n\\t\\\"\\\\"
      "\\u0001\x7F/\"],\"\xC3\xA9\":{\"a\":{},\"b\":[]}},\"target\":null}",
      "{\"event\":\"e\\\"q\",\"payload\":\"x\",\"target\":\"workspace-\xC3\xA9\"}",
  };
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line << "\n" << run.out;
  }
}

TEST_F(TestHost, ClosingInputAnswersEveryPendingCallThenExitsZero) {
  TestHostProcess& host = this->host();
  // Sent back to back and input closed at once: every call is still answered.
  for (int i = 0; i < 20; ++i) host.send_call("vantor_pending_" + std::to_string(i));
  auto exit = host.close_and_wait();
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(host.next_answer(i)) << i;
}

// Started without the data home: the helper makes a temporary HOME of its own.
TEST_F(TestHost, RunsWithTheGivenHome) {
  TestHostProcess host;
  ASSERT_FALSE(host.home().empty());
  EXPECT_TRUE(std::filesystem::is_directory(host.home()));
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::testing
