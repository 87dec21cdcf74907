// How the terminal tools take arguments the model got wrong, through the dispatcher: a run without a
// usable command text is refused with the one needs-a-command text whatever else came, and the
// session of a send or stop is read from `session_id`, else `sessionId`, as a text or a number;
// any other value names no session.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"

namespace quorvex::tools {
namespace {

using dispatch::testing::call;

constexpr const char* kNeedsCommand = "terminal.run requires a non-empty command.";

class TerminalArgumentsTest : public dispatch::testing::DispatchRoundTest {
 protected:
  ToolRoundOutput one(const std::string& name, Json arguments) {
    tracker_ = {};  // every call stands alone
    return run_round({call("t1", name, std::move(arguments))});
  }

  std::string start(const std::string& command) {
    terminal::TerminalLaunchOptions options;
    options.chat_id = "chat-1";
    options.use_pty = true;
    options.stdin_open = true;
    auto started = window_terminals()->start_terminal_session(command, folder_, options, {}, {});
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    return started.ok() ? started->session_id : "";
  }

  std::filesystem::path folder_;
};

TEST_F(TerminalArgumentsTest, ARunWithoutACommandTextIsRefused) {
  folder_ = bind_chat("chat-1");
  const Json no_command[] = {Json::object(),         Json::array(),         Json("ls"),
                             Json(nullptr),          Json{{"command", 5}},  Json{{"command", nullptr}},
                             Json{{"command", true}}, Json{{"command", Json::array({"ls"})}},
                             Json{{"command", ""}},  Json{{"cmd", "ls"}, {"purpose", "p"}}};
  for (const Json& arguments : no_command) {
    const auto out = one("terminal_run", arguments);
    ASSERT_EQ(out.results.size(), 1u) << arguments.dump();
    EXPECT_EQ(out.results[0].body["error"], kNeedsCommand) << arguments.dump();
    EXPECT_EQ(out.results[0].wire_kind, "terminal") << arguments.dump();
    ASSERT_EQ(out.receipts.size(), 1u);
    EXPECT_EQ(out.receipts[0].status, "error") << arguments.dump();
    EXPECT_EQ(out.receipts[0].error, kNeedsCommand) << arguments.dump();
  }
  // A blank command is no command.
  for (const Json& arguments : {Json{{"command", "   "}}, Json{{"command", "\t\n"}, {"background", "yes"}}}) {
    const auto out = one("terminal.run", arguments);
    ASSERT_EQ(out.results.size(), 1u) << arguments.dump();
    EXPECT_EQ(out.results[0].body["error"], kNeedsCommand) << arguments.dump();
    EXPECT_EQ(out.receipts[0].error, kNeedsCommand) << arguments.dump();
  }
}

// Before any folder is bound the folder is looked at first, whatever the command.
TEST_F(TerminalArgumentsTest, ACommandWithoutABoundFolderIsRefusedWithTheBindText) {
  for (const Json& arguments : {Json{{"command", "ls"}}, Json{{"command", "ls"}, {"background", 3}}}) {
    const auto out = one("terminal_run", arguments);
    ASSERT_EQ(out.results.size(), 1u);
    const std::string error = out.results[0].body["error"].get<std::string>();
    EXPECT_NE(error, kNeedsCommand) << arguments.dump();
    EXPECT_NE(error.find("chat-1"), std::string::npos) << error;
    EXPECT_EQ(out.receipts[0].status, "error");
  }
}

TEST_F(TerminalArgumentsTest, SessionsAreNamedByTextsAndNumbersOnly) {
  folder_ = bind_chat("chat-1");
  // With nothing live every reading ends at the same refusal.
  for (const Json& arguments : {Json::array(), Json("1"), Json{{"session_id", nullptr}}, Json{{"session_id", true}},
                                Json{{"sessionId", Json::object()}}, Json{{"session_id", ""}}}) {
    for (const char* name : {"terminal_send", "terminal_stop"}) {
      const auto out = one(name, arguments);
      ASSERT_EQ(out.results.size(), 1u);
      EXPECT_EQ(out.results[0].body["error"], "No live terminal session.") << name << " " << arguments.dump();
      EXPECT_EQ(out.results[0].body["terminalVerb"], std::string(name) == "terminal_stop" ? "stop" : "send");
    }
  }

  start("sleep 301");
  start("sleep 302");
  struct Case {
    Json arguments;
    std::string error_head;  // before the listing of the live sessions
  };
  const Case cases[] = {
      {Json::array(), "2 sessions are live. Pass a board slot."},
      {{{"session_id", true}}, "2 sessions are live. Pass a board slot."},
      {{{"session_id", Json::array({"1"})}}, "2 sessions are live. Pass a board slot."},
      {{{"session_id", "   "}}, "2 sessions are live. Pass a board slot."},
      {{{"session_id", ""}, {"sessionId", "slot 3"}}, "Board slot 3 is empty."},
      {{{"session_id", nullptr}, {"sessionId", 4}}, "Board slot 4 is empty."},
      {{{"session_id", "slot 5"}, {"sessionId", "1"}}, "Board slot 5 is empty."},
      {{{"session_id", 3.9}}, "Board slot 3 is empty."},
      {{{"sessionId", -3}}, "No live session matched `-3`."},
      {{{"session_id", " nobody "}}, "No live session matched `nobody`."},
  };
  for (const Case& c : cases) {
    for (const char* name : {"terminal_send", "terminal_stop"}) {
      const auto out = one(name, c.arguments);
      ASSERT_EQ(out.results.size(), 1u);
      const std::string error = out.results[0].body["error"].get<std::string>();
      EXPECT_EQ(error.substr(0, error.find('\n')), c.error_head) << name << " " << c.arguments.dump();
      EXPECT_EQ(out.receipts[0].error, error);
    }
  }
  EXPECT_EQ(window_terminals()->list_chat_terminal_sessions("").size(), 2u);  // nothing was stopped
}

}  // namespace
}  // namespace quorvex::tools
