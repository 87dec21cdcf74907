// The agent's terminal tool through the test host: commands of a chat bound to a real workspace
// run in the window's terminal and are supervised to their outcome, with the purpose settlement
// asked of a scripted provider on 127.0.0.1 and its trace shown to the window; the path policy and
// a blank command refuse before anything runs; the folder a `cd` moves to is the next run's; a stop
// of the turn ends the running command's process group.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/json.h"
#include "testing/ended_process.h"
#include "testing/file_text.h"
#include "testing/jail_support.h"
#include "testing/host_test.h"
#include "testing/local_llm_provider.h"
#include "testing/side_call_fixture.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::forced_tool_reply;
using testing::LocalLlmProvider;
using testing::ReplyScript;

Json terminal_call(const std::string& id, const std::string& command) {
  return Json{{"id", id}, {"name", "terminal_run"}, {"arguments", {{"command", command}}}};
}

void write_script(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  ::chmod(file.c_str(), 0755);
}

class TerminalRunArmHost : public testing::HostTest {
 protected:
  void SetUp() override {
    folder_ = project_folder("shop");
    answer_value(
        host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder_}}}}));
  }

  Json round(Json calls, Json extra = Json::object()) {
    Json args{{"threadId", "chat-1"},
              {"windowLabel", "main"},
              {"turnId", "turn-9"},
              {"calls", std::move(calls)},
              {"sideCallModel", "side/model"},
              {"apiKey", "side-key"},
              {"endpoint", provider_.chat_url()}};
    args.update(extra);
    return answer_value(host().call("test_host_tool_round", args));
  }

  std::vector<Json> side_call_feed() {
    std::vector<Json> feed;
    for (const Json& event : host().events()) {
      if (event["event"] == "vantor://host-turn-feed" && event["payload"]["delta"]["kind"] == "side_call") {
        EXPECT_EQ(event["target"], "main");
        feed.push_back(event["payload"]);
      }
    }
    return feed;
  }

  std::string folder_;
  LocalLlmProvider provider_;
};

TEST_F(TerminalRunArmHost, CommandsAreSupervisedToTheirOutcome) {
  write_script(fs::path(folder_) / "pytest",
               "#!/bin/sh\necho 'FAILED tests/test_cart.py::test_total - assert 3 == 4'\nexit 1\n");
  fs::create_directories(fs::path(folder_) / "web");
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "terminal_purpose_settlement",
      R"({"answer":"tests/test_cart.py::test_total fails: assert 3 == 4","sanitized_command":"pytest",)"
      R"("result_classification":"test_failure"})")));

  const Json out = round(Json::array(
      {terminal_call("ok", "printf 'all good\\n'"), terminal_call("fail", "ls no-such-file"),
       terminal_call("check", "./pytest"), terminal_call("escape", "cat /etc/passwd"),
       terminal_call("blank", "   "), terminal_call("cd", "cd web"), terminal_call("where", "pwd")}));
  const Json& results = out["results"];
  const Json& receipts = out["toolEvents"];
  ASSERT_EQ(results.size(), 7u) << out.dump(2);
  ASSERT_EQ(receipts.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(results[i]["wireKind"], "terminal") << i;
    EXPECT_EQ(receipts[i]["wireKind"], "terminal") << i;
    EXPECT_EQ(results[i]["id"], receipts[i]["id"]) << i;
  }

  // Success.
  EXPECT_EQ(results[0]["terminalStatus"], "completed");
  EXPECT_EQ(results[0]["exitCode"], 0);
  EXPECT_EQ(results[0]["emittedArguments"], Json({{"command", "printf 'all good\\n'"}}));
  EXPECT_EQ(results[0]["transportToolCallId"], "ok");
  EXPECT_NE(results[0]["stdout"].get<std::string>().find("all good"), std::string::npos);
  EXPECT_EQ(receipts[0]["status"], "done");
  EXPECT_EQ(receipts[0]["label"], "Terminal");
  EXPECT_EQ(receipts[0]["metadata"],
            (Json{{"workspaceRuntime", true}, {"chatResearchTerminal", true}, {"wireKind", "terminal"}}));
  EXPECT_EQ(receipts[0]["observation"]["terminalStatus"], "completed");

  // Failure, with its clipped output.
  EXPECT_EQ(results[1]["terminalStatus"], "failed");
  EXPECT_NE(results[1]["stdout"].get<std::string>().find("no-such-file"), std::string::npos);
  EXPECT_EQ(receipts[1]["status"], "error");
  EXPECT_EQ(receipts[1]["label"], "Terminal failed");
  EXPECT_EQ(receipts[1]["result"], results[1]["receiptText"]);

  // A failed check, settled by the side call.
  EXPECT_EQ(results[2]["resultClassification"], "test_failure");
  EXPECT_EQ(results[2]["summary"], "tests/test_cart.py::test_total fails: assert 3 == 4");
  EXPECT_EQ(receipts[2]["observation"]["purposeAnswer"],
            "tests/test_cart.py::test_total fails: assert 3 == 4");
  EXPECT_NE(results[2]["receiptText"].get<std::string>().find("classification: test_failure"),
            std::string::npos);

  // Refused before anything runs.
  EXPECT_EQ(results[3]["error"], "Shell path escapes the bound folders: `/etc/passwd`");
  EXPECT_EQ(results[3]["terminalStatus"], "failed");
  EXPECT_EQ(receipts[3]["status"], "error");
  EXPECT_EQ(results[4]["error"], "terminal.run requires a non-empty command.");
  EXPECT_EQ(results[4]["command"], "");

  // The folder a cd moved to is where the next command runs.
  EXPECT_EQ(results[5]["architectureSettled"], true);
  EXPECT_EQ(results[5]["cwd"], folder_ + "/web");
  EXPECT_EQ(results[6]["cwd"], folder_ + "/web");
  EXPECT_NE(results[6]["stdout"].get<std::string>().find(folder_ + "/web"), std::string::npos);

  // The side call: in the round's traces and usage, and shown to the window as it finished.
  ASSERT_EQ(out["sideTraces"].size(), 1u);
  EXPECT_EQ(out["sideTraces"][0]["sideCallTitle"], "TERMINAL PURPOSE SETTLEMENT");
  EXPECT_EQ(out["sideUsage"]["prompt_tokens"], 30);
  EXPECT_EQ(out["sideUsage"]["completion_tokens"], 5);
  const std::vector<Json> feed = side_call_feed();
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed[0]["threadId"], "chat-1");
  EXPECT_EQ(feed[0]["chatId"], "chat-1");
  EXPECT_EQ(feed[0]["turnId"], "turn-9");
  EXPECT_EQ(feed[0]["modelCallTraces"], Json::array({out["sideTraces"][0]}));
  ASSERT_EQ(provider_.chat_requests().size(), 1u);
  EXPECT_EQ(provider_.chat_requests()[0].body["model"], "side/model");

  // The runs told the window of their completion.
  bool completion_seen = false;
  for (const Json& event : host().events()) {
    completion_seen = completion_seen || (event["event"] == "vantor://terminal-completion" &&
                                          event["payload"]["sessionId"] == results[0]["sessionId"]);
  }
  EXPECT_TRUE(completion_seen);
}

TEST_F(TerminalRunArmHost, ABlankSideCallModelAsksNothing) {
  write_script(fs::path(folder_) / "pytest", "#!/bin/sh\necho 'FAILED test_a'\nexit 1\n");
  const Json out = round(Json::array({terminal_call("check", "./pytest")}), Json{{"sideCallModel", "  "}});
  EXPECT_EQ(out["results"][0]["terminalStatus"], "failed");
  EXPECT_FALSE(out["results"][0].contains("resultClassification"));
  EXPECT_FALSE(out.contains("sideTraces"));
  EXPECT_TRUE(provider_.chat_requests().empty());
  EXPECT_TRUE(side_call_feed().empty());
}

TEST_F(TerminalRunArmHost, ATurnWithoutAWindowHasNoTerminal) {
  const Json out = round(Json::array({terminal_call("ok", "printf hi")}), Json{{"windowLabel", ""}});
  EXPECT_EQ(out["results"][0]["error"], "No native terminal core for this window.");
  EXPECT_EQ(out["toolEvents"][0]["status"], "error");
  EXPECT_EQ(out["toolEvents"][0]["label"], "Terminal failed");
}

// Through the agent's own road: the path check still refuses, with its texts, what names a path outside
// the folders; what it lets through runs jailed, so a file the AI file policy hides stays unread and one
// it blocks from edits unchanged.
TEST_F(TerminalRunArmHost, TheCheckKeepsItsTextsAndTheKernelHoldsWhatItLetsThrough) {
  if (quorvex::testing::host_jail_support().mechanism != platform::JailMechanism::mount_namespace) {
    GTEST_SKIP() << quorvex::testing::kNoNamespaceJail;
  }
  const fs::path folder(folder_);
  std::ofstream(folder / "hidden.txt") << "hidden-content";
  std::ofstream(folder / "blocked.txt") << "blocked-content";
  answer_value(host().call("vantor_set_ai_file_policy",
                           Json{{"workspaceRootPath", folder_},
                                {"policy", {{"hiddenPaths", {"/hidden.txt"}}, {"editBlockedPaths", {"/blocked.txt"}}}}}));
  struct Row {
    const char* command;
    const char* refusal;  // null: the check lets it run
  };
  const Row rows[] = {
      {"cat ../outside/secret.txt", "Shell path escapes the bound folders: `../outside/secret.txt`"},
      {"cat /etc/passwd", "Shell path escapes the bound folders: `/etc/passwd`"},
      {"echo pwned >> ~/.bashrc", "Shell path escapes the bound folders: `~/.bashrc`"},
      {"cat hidden.txt; cp hidden.txt copy.txt; echo ran", nullptr},
      {"sed -i s/blocked/changed/ blocked.txt; echo ran", nullptr},
  };
  Json calls = Json::array();
  for (std::size_t i = 0; i < std::size(rows); ++i) calls.push_back(terminal_call("row" + std::to_string(i), rows[i].command));
  const Json out = round(calls);
  ASSERT_EQ(out["results"].size(), std::size(rows)) << out.dump(2);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].command);
    const Json& result = out["results"][i];
    if (rows[i].refusal != nullptr) {
      EXPECT_EQ(result["error"], rows[i].refusal);
      continue;
    }
    EXPECT_FALSE(result.contains("error")) << result.dump(2);
    const std::string output = result["stdout"].get<std::string>();
    EXPECT_NE(output.find("ran"), std::string::npos) << output;
    EXPECT_EQ(output.find("hidden-content"), std::string::npos) << output;
  }
  EXPECT_NE(quorvex::testing::read_text(folder / "copy.txt"), "hidden-content");
  EXPECT_EQ(quorvex::testing::read_text(folder / "blocked.txt"), "blocked-content");
}

TEST_F(TerminalRunArmHost, AStopMidRunEndsTheProcessGroup) {
  const fs::path pid_file = fs::path(folder_) / "sleep.pid";
  // The command runs in a PID namespace of its own: the record names it (from a script, since the path
  // check refuses a command naming /proc).
  write_script(fs::path(folder_) / "background.sh",
               std::string("#!/bin/sh\nsleep 600 & ") + quorvex::testing::kRecordBackgroundProcess + "sleep.pid; wait\n");
  const Json out = round(Json::array({terminal_call("long", "./background.sh"),
                                      terminal_call("next", "printf later")}),
                         Json{{"stopAfterMs", 3000}});
  ASSERT_EQ(out["results"].size(), 2u);
  for (int i : {0, 1}) {
    EXPECT_EQ(out["results"][i]["error"], "Stopped by user.") << i;
    EXPECT_EQ(out["results"][i]["stopped"], true) << i;
    EXPECT_EQ(out["toolEvents"][i]["status"], "stopped") << i;
  }
  EXPECT_TRUE(quorvex::testing::recorded_process_ended(pid_file));
}

}  // namespace
}  // namespace quorvex::tools
