// The recent-workspaces commands through the test host, on its temporary data folder.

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

class RecentWorkspaceCommandsHost : public testing::HostTest {};

TEST_F(RecentWorkspaceCommandsHost, RememberListAndShowMissingFolders) {
  testing::TestHostProcess& host = this->host();
  EXPECT_EQ(answer_value(host.call("vantor_list_recent_workspaces")), Json::array());

  const fs::path one = project_folder("one");
  const fs::path two = project_folder("two");
  answer_value(host.call("vantor_remember_workspace", Json{{"path", one.string()}}));
  const Json remembered = answer_value(host.call("vantor_remember_workspace", Json{{"path", two.string()}}));
  ASSERT_EQ(remembered.size(), 2u);
  EXPECT_EQ(remembered[0]["name"], "two");
  EXPECT_EQ(remembered[0]["path"], fs::canonical(two).string());
  EXPECT_TRUE(remembered[0]["openedAt"].is_number_unsigned());

  fs::remove(one);
  const Json listed = answer_value(host.call("vantor_list_recent_workspaces"));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_FALSE(listed[0].contains("missing"));
  EXPECT_EQ(listed[1]["path"], (fs::canonical(two).parent_path() / "one").string());
  EXPECT_EQ(listed[1]["missing"], true);

  EXPECT_EQ(answer_error(host.call("vantor_remember_workspace", Json{{"path", one.string()}})),
            "Workspace folder does not exist.");
  EXPECT_EQ(answer_error(host.call("vantor_remember_workspace")),
            "command vantor_remember_workspace missing required key path");
}

}  // namespace
}  // namespace quorvex::commands
