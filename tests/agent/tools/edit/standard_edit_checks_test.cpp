// A file tool call wired as the app wires it runs the real checkers, in the chat's jail, on the files it
// changed; without a window's terminal to jail them in, only the checks made in process run.

#include "agent/tools/edit/standard_edit_checks.h"

#include <gtest/gtest.h>

#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_workspace.h"
#include "agent/tools/edit/edit_tools.h"
#include "testing/jail_support.h"

namespace quorvex::tools::edit {
namespace {

class StandardEditChecksTest : public testing::EditWorkspaceTest {};

TEST_F(StandardEditChecksTest, ACreatedPythonFileIsCheckedByPython) {
  EditContext with_checks = context();
  terminal::TerminalHostSettings settings;
  settings.jail.probe = quorvex::testing::host_jail_probe();
  TerminalTarget target{std::nullopt, "thread-1", std::make_shared<terminal::TerminalHost>(settings), nullptr,
                        ChatConfinementSource{{"thread-1", {ws_.string(), true}, {}}, home_.app_paths(), nullptr}};
  with_checks.checks = standard_edit_checks(*lanes_, std::string("thread-1"), "/usr/bin:/bin", std::move(target));
  const auto create = [&](const std::string& path, const std::string& content) {
    return apply_edit_call(
        with_checks, ToolCall{"call-1", "files_create_new", "t-1", Json{{"path", path}, {"content", content}}},
        {});
  };

  const EditResult broken = create("broken.py", "def f(:\n    pass\n");
  ASSERT_TRUE(broken.outcome().body.contains("architectureFileChecks")) << tool_result_json(broken.outcome()).dump();
  const Json record = broken.outcome().body["architectureFileChecks"].at(0);
  EXPECT_EQ(record["status"], "failed") << record.dump();
  EXPECT_NE(record["detail"].get<std::string>().find("SyntaxError"), std::string::npos) << record.dump();

  const EditResult fine = create("fine.py", "def f():\n    pass\n");
  EXPECT_EQ(fine.outcome().body["architectureFileChecks"].at(0)["status"], "passed")
      << tool_result_json(fine.outcome()).dump();
}

TEST_F(StandardEditChecksTest, WithoutATerminalOnlyTheInProcessChecksRun) {
  EditContext with_checks = context();
  with_checks.checks = standard_edit_checks(*lanes_, std::string("thread-1"), "/usr/bin:/bin", std::nullopt);
  const auto create = [&](const std::string& path, const std::string& content) {
    return apply_edit_call(
        with_checks, ToolCall{"call-1", "files_create_new", "t-1", Json{{"path", path}, {"content", content}}},
        {});
  };
  EXPECT_FALSE(create("unchecked.py", "def f(:\n").outcome().body.contains("architectureFileChecks"));
  const EditResult json = create("broken.json", "{");
  ASSERT_TRUE(json.outcome().body.contains("architectureFileChecks")) << tool_result_json(json.outcome()).dump();
  EXPECT_EQ(json.outcome().body["architectureFileChecks"].at(0)["status"], "failed");
}

}  // namespace
}  // namespace quorvex::tools::edit
