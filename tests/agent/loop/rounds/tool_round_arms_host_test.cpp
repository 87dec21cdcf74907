// The tool arms through the test host's tool round, on a chat bound to a real temporary folder:
// files read, a run of queries answered by one lookup, terminal control on the chat's live
// sessions of the window, skills and snippets.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::dispatch {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

Json arm_call(const std::string& id, const std::string& name, Json arguments = Json::object()) {
  return Json{{"id", id}, {"name", name}, {"arguments", std::move(arguments)}};
}

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class ToolRoundArmsHost : public testing::HostTest {
 protected:
  void SetUp() override {
    folder_ = project_folder("shop");
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "c1"}, {"folder", folder_}}}}));
  }

  Json round(Json calls) {
    return answer_value(host().call("test_host_tool_round",
                                    Json{{"threadId", "c1"}, {"windowLabel", "main"}, {"calls", std::move(calls)}}));
  }

  std::string folder_;
};

TEST_F(ToolRoundArmsHost, ReadsFilesOfTheBoundFolder) {
  write_file(fs::path(folder_) / "src/cart.ts", "export const total = 3;\n");
  const std::string outside = (root() / "outside.txt").string();
  write_file(outside, "private\n");
  const Json out =
      round(Json::array({arm_call("r1", "workspace_read_files", {{"paths", {"src/cart.ts", "src/missing.ts"}}}),
                         arm_call("r2", "read_file", {{"paths", {outside}}})}));
  ASSERT_EQ(out["results"].size(), 2u) << out.dump();
  EXPECT_EQ(out["results"][0]["inspectPaths"], Json::array({"src/cart.ts", "src/missing.ts"}));
  const Json& read = out["toolEvents"][0];
  EXPECT_EQ(read["status"], "done");
  EXPECT_EQ(read["label"], "Inspected");
  ASSERT_EQ(read["observation"]["blocks"].size(), 1u);
  EXPECT_EQ(read["observation"]["blocks"][0]["content"], "export const total = 3;");
  EXPECT_EQ(read["observation"]["missPaths"], Json::array({"src/missing.ts"}));

  const std::string escape = "Path cannot escape the workspace: `" + outside + "`";
  EXPECT_EQ(out["results"][1]["error"], escape);
  EXPECT_EQ(out["toolEvents"][1]["status"], "error");
  EXPECT_EQ(out["toolEvents"][1]["label"], "Inspect failed");
  EXPECT_EQ(out["toolEvents"][1]["error"], escape);
}

TEST_F(ToolRoundArmsHost, ARunOfQueriesIsAnsweredByOneLookup) {
  write_file(fs::path(folder_) / "src/login.ts", "export function loginUser() {}\n");
  write_file(fs::path(folder_) / "src/logout.ts", "export function logoutUser() {}\n");
  const Json out = round(Json::array({arm_call("q1", "workspace_query", {{"query", "login"}}),
                                      arm_call("q2", "workspace.query", {{"query", "logout"}})}));
  ASSERT_EQ(out["results"].size(), 2u) << out.dump();
  const Json& first = out["results"][0];
  EXPECT_EQ(first["wireKind"], "query");
  const std::vector<std::string> paths = first["paths"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/src/login.ts"), paths.end()) << first.dump();
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/src/logout.ts"), paths.end()) << first.dump();
  EXPECT_EQ(out["results"][1]["queries"], Json::array({"logout"}));
  EXPECT_EQ(out["results"][1]["content"], first["content"]);
  EXPECT_EQ(out["toolEvents"][1]["observation"]["batchedInto"], "q1");
  EXPECT_EQ(out["toolEvents"][1]["observation"]["internalOnly"], true);
  EXPECT_FALSE(out["toolEvents"][0]["observation"].contains("batchedInto"));
}

TEST_F(ToolRoundArmsHost, TerminalControlActsOnTheChatsLiveSessions) {
  // A session the window starts itself belongs to no chat: the chat's terminal control never counts it.
  const Json window_session =
      answer_value(host().call("vantor_execute_command", {{"command", "sleep 300"}, {"threadId", "c1"}}));
  const std::string window_id = window_session["sessionId"].get<std::string>();

  const std::string prompt =
      "stty -icanon; printf 'key? '; c=$(dd bs=1 count=1 2>/dev/null); printf 'got [%s]\\n' \"$c\"";
  const Json started = answer_value(
      host().call("test_host_start_chat_terminal", {{"threadId", "c1"}, {"command", prompt}}));
  const std::string prompt_id = started["sessionId"].get<std::string>();
  const Json boundary = answer_value(host().call("vantor_await_terminal_boundary", {{"sessionId", prompt_id}}));
  ASSERT_NE(boundary.get<std::string>().find("blocked_for_input"), std::string::npos) << boundary.dump();

  const Json sent = round(Json::array({arm_call("t1", "terminal_send", {{"input", "y"}})}));
  ASSERT_EQ(sent["results"].size(), 1u);
  const Json& result = sent["results"][0];
  EXPECT_EQ(result["sessionId"], prompt_id) << result.dump();
  EXPECT_EQ(result["terminalVerb"], "send");
  EXPECT_EQ(result["terminalStatus"], "completed");
  EXPECT_NE(result["receiptText"].get<std::string>().find("got [y]"), std::string::npos) << result.dump();
  EXPECT_EQ(sent["toolEvents"][0]["result"], "sent");
  EXPECT_EQ(sent["toolEvents"][0]["label"], "Terminal");

  const Json sleeper = answer_value(
      host().call("test_host_start_chat_terminal", {{"threadId", "c1"}, {"command", "sleep 300"}}));
  const std::string sleeper_id = sleeper["sessionId"].get<std::string>();
  const Json stopped = round(Json::array({arm_call("t2", "terminal.stop", {{"session_id", "slot 1"}})}));
  EXPECT_EQ(stopped["results"][0]["sessionId"], sleeper_id) << stopped.dump();
  EXPECT_EQ(stopped["results"][0]["terminalStatus"], "stopped");
  EXPECT_FALSE(stopped["results"][0].contains("receiptText"));
  EXPECT_EQ(stopped["toolEvents"][0]["result"], "stopped");

  // Only the window's own session is left.
  const Json live = answer_value(host().call("vantor_list_terminal_sessions"));
  ASSERT_EQ(live.size(), 1u) << live.dump();
  EXPECT_EQ(live[0]["sessionId"], window_id);
  const Json none = round(Json::array({arm_call("t3", "terminal_stop")}));
  EXPECT_EQ(none["results"][0]["error"], "No live terminal session.");
  answer_value(host().call("vantor_stop_terminal_session", {{"sessionId", window_id}}));
}

TEST_F(ToolRoundArmsHost, SkillsAndSnippets) {
  write_file(fs::path(folder_) / ".agents/skills/release/SKILL.md", "# Release\nTag, then push.\n");
  const Json out = round(Json::array({arm_call("k1", "skill_use", {{"skill", "release"}}),
                                      arm_call("k2", "skill.use", {{"skill", "missing"}}),
                                      arm_call("n1", "user_snippets_stash", {{"content", "const tax = 0.2;"}}),
                                      arm_call("n2", "user_snippets_search", {{"query", "tax"}})}));
  ASSERT_EQ(out["results"].size(), 4u) << out.dump();
  EXPECT_EQ(out["results"][0]["content"], "# Release\nTag, then push.");
  EXPECT_EQ(out["toolEvents"][0]["label"], "Skill");
  EXPECT_EQ(out["results"][1]["error"], "Workspace skill file not found: missing");
  EXPECT_EQ(out["toolEvents"][1]["label"], "Skill failed");
  const std::string id = out["results"][2]["snippetId"].get<std::string>();
  EXPECT_EQ(out["toolEvents"][2]["result"], "Stashed snippet `" + id + "`.");
  EXPECT_EQ(out["results"][3]["hitCount"], 1);
  EXPECT_NE(out["results"][3]["content"].get<std::string>().find("const tax = 0.2;"), std::string::npos);
  for (int i : {0, 2, 3}) EXPECT_EQ(out["toolEvents"][i]["status"], "done") << i;
}

}  // namespace
}  // namespace quorvex::dispatch
