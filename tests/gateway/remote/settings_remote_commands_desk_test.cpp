// Joining a chat the desktop has open, opening a folder as a window's desk from the phone, the
// recent folders, and the model settings a window lent, with its keys masked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "gateway/remote/settings_remote_commands.h"
#include "gateway/remote/remote_sync_fixture.h"
#include "lanes/lane_reads.h"
#include "paths/workspace_root.h"
#include "support/credential_mask.h"

namespace quorvex::gateway::remote {
namespace {
namespace fs = std::filesystem;

class RemoteSyncDeskTest : public RemoteSyncTest {};

TEST_F(RemoteSyncDeskTest, JoinsAnOpenChatWithoutOpeningAnything) {
  const fs::path folder = project("app");
  const std::string desk = open_in_window("second", folder);
  ASSERT_FALSE(desk.empty());
  for (const char* type : {"desk_attach", "desk_open_folder"}) {
    SCOPED_TRACE(type);
    GatewayCommandResult answer = dispatch({{"type", type}, {"chatId", desk}, {"folder", "/ignored"}});
    ASSERT_EQ(answer.type, "done") << answer.text;
    EXPECT_EQ(answer.text, "attached");
    EXPECT_EQ(answer.extra, (Json{{"chatId", desk},
                                  {"deskChatId", desk},
                                  {"folder", folder.string()},
                                  {"path", folder.string()},
                                  {"name", "app"},
                                  {"windowLabel", "second"},
                                  {"kind", "desk"}}));
  }
  EXPECT_FALSE(window_has_open_project(app(), "main"));
}

TEST_F(RemoteSyncDeskTest, OpensAFolderAsTheTargetWindowsDesk) {
  GatewayCommandResult nothing = dispatch({{"type", "desk_attach"}, {"chatId", "not-open"}});
  EXPECT_EQ(nothing.type, "error");
  EXPECT_EQ(nothing.text, "Open that folder on the phone: the desktop has no live chat to attach.");

  const fs::path folder = project("phone-picked");
  GatewayCommandResult opened = dispatch({{"type", "desk_attach"}, {"rootPath", folder.string()}});
  ASSERT_EQ(opened.type, "done") << opened.text;
  EXPECT_EQ(opened.text, "opened");
  EXPECT_EQ(opened.extra["folder"], folder.string());
  EXPECT_EQ(opened.extra["windowLabel"], "main");
  EXPECT_EQ(opened.extra["kind"], "desk");
  EXPECT_EQ(opened.extra["name"], "phone-picked");
  const std::string chat = opened.extra["deskChatId"].get<std::string>();
  EXPECT_FALSE(chat.empty());
  EXPECT_EQ(lanes::desk_chat_for_window(lanes(), "main"), chat);
  EXPECT_TRUE(window_has_open_project(app(), "main"));
  // The folder is now open, so the file commands reach it.
  EXPECT_EQ(dispatch({{"type", "file_put"}, {"workspaceRootPath", folder.string()}, {"path", "a.txt"}}).type,
            "done");
}

TEST_F(RemoteSyncDeskTest, OpensOnlyAFolderAChatMayWorkIn) {
  const fs::path file = project("app") / "file.txt";
  { std::ofstream(file) << "x"; }
  struct Case {
    std::string folder;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", "Chat folder binding requires a non-empty folder path."},
      {"/", std::string(paths::kWorkspaceIsFilesystemRoot)},
      {"relative/path", std::string(paths::kWorkspaceNotAbsolute)},
      {(project("app") / "missing").string(), std::string(paths::kWorkspaceMissing)},
      {file.string(), std::string(paths::kWorkspaceNotFolder)},
      {"/etc", std::string(paths::kSystemFolderNotWritable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    GatewayCommandResult answer = dispatch({{"type", "desk_open_folder"}, {"folder", c.folder}});
    EXPECT_EQ(answer.type, "error");
    EXPECT_EQ(answer.text, c.text);
  }
  EXPECT_FALSE(lanes::desk_chat_for_window(lanes(), "main").has_value());
  EXPECT_FALSE(window_has_open_project(app(), "main"));
}

TEST_F(RemoteSyncDeskTest, ListsTheRecentWorkspaces) {
  GatewayCommandResult answer = dispatch({{"type", "list_recent_workspaces"}});
  ASSERT_EQ(answer.type, "done") << answer.text;
  EXPECT_EQ(answer.text, "recent workspaces");
  EXPECT_TRUE(answer.extra["recents"].is_array());
}

TEST_F(RemoteSyncDeskTest, LendsTheWindowsModelSettingsWithEveryKeyMasked) {
  EXPECT_EQ(dispatch({{"type", "llm_settings_get"}}).text,
            "Desktop LLM session is not available for this window. Open the project on desktop with Remote "
            "Control enabled.");
  gateway().set_session_credentials("second", Json{{"model", "m"}, {"openRouterApiKey", "sk-second"}});
  EXPECT_EQ(dispatch({{"type", "llm_settings_get"}}).type, "error") << "another window's settings are not lent";

  gateway().set_session_credentials("main", Json{{"model", "  "}, {"openRouterApiKey", "sk-1"}});
  EXPECT_EQ(dispatch({{"type", "llm_settings_get"}}).text,
            "Desktop window has no active model selected. Choose a model on desktop, then reconnect Remote "
            "Control.");

  const Json lent = {{"model", "vendor/model"},
                     {"openRouterApiKey", "sk-or-secret"},
                     {"customProvider", {{"baseUrl", "https://user:pw@llm.example/v1"}, {"apiKey", "sk-custom"}}},
                     {"customProviders", {{{"name", "a"}, {"api_key", "sk-a"}}, {{"name", "b"}, {"apiKey", ""}}}},
                     {"githubToken", "ghp-x"},
                     {"clientSecret", "cs"},
                     {"maxTokens", 4096}};
  gateway().set_session_credentials("main", lent);
  GatewayCommandResult answer = dispatch({{"type", "llm_settings_get"}});
  ASSERT_EQ(answer.type, "done") << answer.text;
  EXPECT_EQ(answer.text, "llm settings");
  const std::string mask(kCredentialMask);
  EXPECT_EQ(answer.extra, (Json{{"model", "vendor/model"},
                                {"openRouterApiKey", mask},
                                {"customProvider", {{"baseUrl", "https://" + mask + "@llm.example/v1"}, {"apiKey", mask}}},
                                {"customProviders", {{{"name", "a"}, {"api_key", mask}}, {{"name", "b"}, {"apiKey", ""}}}},
                                {"githubToken", mask},
                                {"clientSecret", mask},
                                {"maxTokens", 4096}}));
  EXPECT_EQ(answer.extra.dump().find("sk-"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::gateway::remote
