// A file tool call wired as the app wires it runs the real checkers on the files it changed.

#include "agent/tools/edit/standard_edit_checks.h"

#include <gtest/gtest.h>

#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_workspace.h"
#include "agent/tools/edit/edit_tools.h"

namespace quorvex::tools::edit {
namespace {

class StandardEditChecksTest : public testing::EditWorkspaceTest {};

TEST_F(StandardEditChecksTest, ACreatedPythonFileIsCheckedByPython) {
  EditContext with_checks = context();
  with_checks.checks = standard_edit_checks(*lanes_, std::string("thread-1"), "/usr/bin:/bin");
  const auto create = [&](const std::string& path, const std::string& content) {
    return apply_prepend_or_append(
        with_checks, ToolCall{"call-1", "files_create_new", "t-1", Json{{"path", path}, {"content", content}}},
        {});
  };

  const EditResult broken = create("broken.py", "def f(:\n    pass\n");
  ASSERT_TRUE(broken.outcome.body.contains("architectureFileChecks")) << tool_result_json(broken.outcome).dump();
  const Json& record = broken.outcome.body["architectureFileChecks"].at(0);
  EXPECT_EQ(record["status"], "failed") << record.dump();
  EXPECT_NE(record["detail"].get<std::string>().find("SyntaxError"), std::string::npos) << record.dump();

  const EditResult fine = create("fine.py", "def f():\n    pass\n");
  EXPECT_EQ(fine.outcome.body["architectureFileChecks"].at(0)["status"], "passed")
      << tool_result_json(fine.outcome).dump();
}

}  // namespace
}  // namespace quorvex::tools::edit
