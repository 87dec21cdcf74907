// The jail verdict on a command line: a chat's command may reach only the chat's bound folders,
// a command without a chat only the folder the window names; "..", absolute paths and `cd`
// targets are judged where they really lead.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;

Json deny(const std::string& token) {
  return Json{{"kind", "deny"}, {"reason", "Shell path escapes the bound folders: `" + token + "`"}};
}
const Json kAllow = Json{{"kind", "allow"}};

class ShellJailVerdictHost : public testing::HostTest {
 protected:
  void SetUp() override {
    project_ = project_folder("app");
    reference_ = project_folder("reference");
    fs::create_directories(fs::path(project_) / "src");
    std::ofstream(fs::path(reference_) / "notes.md") << "x";
    answer_value(
        host().call("vantor_chat_lane_bind", {{"request", {{"chatId", "chat-1"}, {"folder", project_}}}}));
    answer_value(
        host().call("vantor_chat_lane_attach",
                    {{"request", {{"chatId", "chat-1"}, {"folder", reference_}, {"isWritable", false}}}}));
  }

  Json verdict(const Json& args) { return answer_value(host().call("vantor_shell_jail_verdict", args)); }

  std::string project_;
  std::string reference_;
};

TEST_F(ShellJailVerdictHost, ChatCommandsReachOnlyTheBoundFolders) {
  const struct {
    std::string command;
    Json verdict;
  } cases[] = {
      {"ls src && cat README.md", kAllow},
      {"cat /tmp/scratch.txt > /dev/null", kAllow},
      {"ls ../..", deny("../..")},
      {"cat src/../../../secret.txt", deny("src/../../../secret.txt")},
      {"cat /usr/../etc/hostname", deny("/usr/../etc/hostname")},
      {"echo x > /usr/local/x", deny("/usr/local/x")},
      {"cat /etc/hostname", deny("/etc/hostname")},
      {"cd .. && ls", deny("..")},
      {"cd $HOME && ls", deny("$HOME")},
      {"cd `pwd`/.. && ls", deny("`pwd`/..")},
      {"cd * && ls", deny("*")},
      {"cd sr? && ls", deny("sr?")},
      {"cd [s]rc && ls", deny("[s]rc")},
      {"cd - && ls", deny("-")},
      {"cd ~ && ls", deny("~")},
      {"cat " + reference_ + "/notes.md", Json{{"kind", "surface"}, {"paths", {reference_ + "/notes.md"}}}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(verdict({{"command", each.command}, {"threadId", " chat-1 "}}), each.verdict) << each.command;
  }
}

TEST_F(ShellJailVerdictHost, WithoutAChatTheNamedFolderIsTheJail) {
  const struct {
    std::string command;
    Json verdict;
  } cases[] = {
      {"ls src", kAllow},
      {"ls ../..", deny("../..")},
      {"cat ../reference/notes.md", deny("../reference/notes.md")},
      {"cat /etc/hostname", deny("/etc/hostname")},
      {"cd .. && ls", deny("..")},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(verdict({{"command", each.command}, {"workspaceRootPath", project_}}), each.verdict)
        << each.command;
    // A blank chat id is no chat.
    EXPECT_EQ(verdict({{"command", each.command}, {"threadId", "  "}, {"workspaceRootPath", project_}}),
              each.verdict)
        << each.command;
  }
}

TEST_F(ShellJailVerdictHost, WithoutAFolderToJudgeAgainstTheVerdictFails) {
  EXPECT_EQ(answer_error(host().call("vantor_shell_jail_verdict", {{"command", "cat /etc/hostname"}})),
            "Canvas I/O requires an explicit folder path.");
  EXPECT_EQ(
      answer_error(host().call("vantor_shell_jail_verdict",
                               {{"command", "ls"}, {"threadId", "chat-2"}, {"workspaceRootPath", project_}})),
      "Chat `chat-2` has no folder bind. Bind the chat before tool I/O.");
  EXPECT_EQ(
      answer_error(host().call("vantor_shell_jail_verdict", {{"command", "ls"}, {"workspaceRootPath", "/"}})),
      "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
}

}  // namespace
}  // namespace quorvex::commands
