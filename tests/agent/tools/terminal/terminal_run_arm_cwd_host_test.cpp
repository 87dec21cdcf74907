// The agent's terminal after a `cd`: the chat's shell stays in the folder it moved to, and the
// path policy reads the next commands' relative paths from there (so "cd .." and "../web" that stay
// in the workspace run), while what leaves the workspace from there is still refused. A folder kept
// from an earlier binding is not used once the chat is bound elsewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

Json shell_step(const std::string& id, const std::string& command) {
  return Json{{"id", id}, {"name", "terminal_run"}, {"arguments", {{"command", command}}}};
}

class TerminalRunCwdHost : public testing::HostTest {
 protected:
  void SetUp() override {
    folder_ = project_folder("shop");
    outside_ = project_folder("outside");
    for (const char* name : {"src", "web"}) fs::create_directories(fs::path(folder_) / name);
    std::ofstream(fs::path(folder_) / "web" / "index.html") << "<p>";
    std::ofstream(fs::path(outside_) / "secret.txt") << "s";
    bind(folder_);
  }

  void bind(const std::string& folder) {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder}}}}));
  }

  Json round(Json calls) {
    return answer_value(host().call(
        "test_host_tool_round",
        Json{{"threadId", "chat-1"}, {"windowLabel", "main"}, {"turnId", "turn-1"}, {"calls", std::move(calls)},
             {"sideCallModel", "  "}}));
  }

  static std::string out_of(const Json& result) {
    return result.contains("stdout") && result["stdout"].is_string() ? result["stdout"].get<std::string>() : "";
  }

  std::string folder_;
  std::string outside_;
};

TEST_F(TerminalRunCwdHost, PathsAreReadFromTheFolderTheShellIsIn) {
  const Json out = round(Json::array({shell_step("cd", "cd src"),
                                      shell_step("list", "ls ../web"),
                                      shell_step("escape", "cat ../../outside/secret.txt"),
                                      shell_step("up", "cd .. && pwd"),
                                      shell_step("chain", "cd src && ls ../web"),
                                      shell_step("back", "cd .. && ls ../outside")}));
  const Json& results = out["results"];
  ASSERT_EQ(results.size(), 6u) << out.dump(2);
  EXPECT_EQ(results[0]["cwd"], folder_ + "/src");

  EXPECT_EQ(results[1]["terminalStatus"], "completed") << results[1].dump(2);
  EXPECT_NE(out_of(results[1]).find("index.html"), std::string::npos) << results[1].dump(2);
  EXPECT_EQ(results[2]["error"], "Shell path escapes the bound folders: `../../outside/secret.txt`");

  EXPECT_EQ(results[3]["terminalStatus"], "completed") << results[3].dump(2);
  EXPECT_EQ(results[3]["cwd"], folder_);
  EXPECT_NE(out_of(results[3]).find(folder_), std::string::npos) << results[3].dump(2);

  // From the workspace's own folder again.
  EXPECT_EQ(results[4]["terminalStatus"], "completed") << results[4].dump(2);
  EXPECT_NE(out_of(results[4]).find("index.html"), std::string::npos) << results[4].dump(2);
  EXPECT_EQ(results[5]["error"], "Shell path escapes the bound folders: `../outside`");
}

TEST_F(TerminalRunCwdHost, AFolderOfAnEarlierBindingIsNotKept) {
  const Json moved = round(Json::array({shell_step("cd", "cd src")}));
  EXPECT_EQ(moved["results"][0]["cwd"], folder_ + "/src");
  const std::string other = project_folder("other");
  answer_value(
      host().call("vantor_chat_lane_adopt_folder", Json{{"request", {{"chatId", "chat-1"}, {"folder", other}}}}));
  const Json out = round(Json::array({shell_step("where", "pwd"), shell_step("up", "ls ..")}));
  EXPECT_EQ(out["results"][0]["cwd"], other) << out.dump(2);
  EXPECT_NE(out_of(out["results"][0]).find(other), std::string::npos) << out.dump(2);
  EXPECT_EQ(out["results"][1]["error"], "Shell path escapes the bound folders: `..`");
}

}  // namespace
}  // namespace quorvex::tools
