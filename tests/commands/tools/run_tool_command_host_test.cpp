// Running a workspace tool for a chat through the test host: the chat's binding is checked before
// any tool runs, and only the live-lane workspace tools are served.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;

Json run_tool_args(const std::string& name, const Json& run) {
  return Json{{"name", name}, {"args", Json::object()}, {"run", run}};
}

class RunToolCommandHost : public testing::HostTest {};

TEST_F(RunToolCommandHost, TheChatMustBeBoundAndTheToolALiveLaneOne) {
  testing::TestHostProcess& host = this->host();
  const fs::path folder = project_folder("project");

  EXPECT_EQ(answer_error(host.call("vantor_run_tool", run_tool_args("workspace.read_files", Json::object()))),
            "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(answer_error(host.call("vantor_run_tool", run_tool_args("workspace.read_files", {{"threadId", "  "}}))),
            "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(answer_error(host.call("vantor_run_tool", run_tool_args("workspace.read_files", {{"threadId", " t1 "}}))),
            "Chat `t1` has no folder bind. Bind the chat before tool I/O.");

  answer_value(host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "t1"}, {"folder", folder.string()}}}}));
  EXPECT_EQ(answer_error(host.call("vantor_run_tool", run_tool_args("shell.run", {{"threadId", "t1"}}))),
            "tool_executor: unsupported tool 'shell.run'. Live lane: workspace.query, workspace.read_files.");
  EXPECT_EQ(answer_error(host.call("vantor_run_tool", Json{{"name", "workspace.query"}, {"run", Json::object()}})),
            "command vantor_run_tool missing required key args")
      << host.stderr_text();
}

}  // namespace
}  // namespace quorvex::commands
