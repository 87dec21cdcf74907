// A window's workspace session end to end, as the page drives it through the test host: a folder
// opened in the main window's desk chat, a side chat beside it, split view filled to its three
// columns, and the lanes found again by the next start of the application.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

class WorkspaceSessionHost : public testing::HostTest {
 protected:
  std::unique_ptr<TestHostProcess> start() const { return start_host(); }
  static Json open_folder_request(const std::string& folder) {
    return Json{{"request", {{"folder", folder}}}};
  }
};

TEST_F(WorkspaceSessionHost, DeskSideChatAndColumnsSurviveARestart) {
  const fs::path project = fs::canonical(root()) / "projects" / "app";
  fs::create_directories(project);

  std::string desk;
  std::string side;
  Json columns;
  {
    auto host = start();
    // Another written form of the folder opens the folder itself.
    const Json opened = answer_value(
        host->call("vantor_desk_open_folder", open_folder_request(" " + (project / "." / "").string() + " ")));
    desk = opened["deskChatId"].get<std::string>();
    EXPECT_EQ(desk.rfind("thread-", 0), 0u) << opened.dump();
    EXPECT_EQ(opened["folder"], project.string());
    EXPECT_EQ(opened["binding"]["main"], (Json{{"folder", project.string()}, {"isWritable", true}}));
    EXPECT_EQ(answer_value(host->call("vantor_get_workspace_state")),
              (Json{{"active", true}, {"rootPath", project.string()}}));

    // The desk's thread lives in the folder's brain store and lists there.
    const Json index = answer_value(host->call("vantor_desktop_brain_load_index"));
    ASSERT_EQ(index["threads"].size(), 1u) << index.dump();
    EXPECT_EQ(index["threads"][0]["id"], desk);

    const Json side_chat = answer_value(host->call("vantor_side_chat_open"));
    side = side_chat["threadId"].get<std::string>();
    EXPECT_EQ(side_chat["folder"], project.string());
    EXPECT_EQ(answer_value(host->call("vantor_chat_lane_binding", Json{{"request", {{"chatId", side}}}}))["main"]
                  ["folder"],
              project.string());

    const Json split = answer_value(host->call("vantor_window_layout_set", Json{{"request", {{"layout", "columns"}}}}));
    EXPECT_EQ(split["layout"], "columns");
    EXPECT_GE(split["columns"].size(), 2u);
    Json view = split;
    while (view["columns"].size() < 3) view = answer_value(host->call("vantor_column_add"));
    EXPECT_EQ(answer_error(host->call("vantor_column_add")), "Split view holds at most three chats.");
    columns = answer_value(host->call("vantor_chat_lane_snapshot"))["columns"];
    EXPECT_EQ(columns.size(), 3u);
    // Every column, the added ones too, works in the window's folder.
    for (const Json& column : columns) {
      const Json binding = answer_value(host->call("vantor_chat_lane_binding", Json{{"request", {{"chatId", column}}}}));
      const bool bound = binding.is_object() && binding.contains("main") && binding["main"].is_object();
      EXPECT_EQ(bound ? binding["main"].value("folder", Json()) : Json(), Json(project.string()))
          << column.dump() << " " << binding.dump();
    }
    EXPECT_EQ(host->close_and_wait().exit_code, 0);
  }

  auto host = start();
  const Json restored = answer_value(host->call("vantor_chat_lane_snapshot"));
  EXPECT_EQ(restored["layout"], "columns");
  EXPECT_EQ(restored["columns"], columns);
  EXPECT_TRUE(restored["desk"].is_null() || restored["desk"]["deskChatId"].is_null())
      << "desks start empty: " << restored.dump();
  bool desk_bound = false;
  bool side_bound = false;
  for (const Json& binding : restored["bindings"]) {
    desk_bound = desk_bound || (binding["chatId"] == desk && binding["main"]["folder"] == project.string());
    side_bound = side_bound || (binding["chatId"] == side && binding["main"]["folder"] == project.string());
  }
  EXPECT_TRUE(desk_bound) << restored.dump();
  EXPECT_TRUE(side_bound) << restored.dump();

  // Opening the folder again in classic layout resumes the desk's thread instead of making one.
  answer_value(host->call("vantor_window_layout_set", Json{{"request", {{"layout", "classic"}}}}));
  const Json reopened = answer_value(host->call("vantor_desk_open_folder", open_folder_request(project.string())));
  EXPECT_EQ(reopened["deskChatId"], desk);
}

TEST_F(WorkspaceSessionHost, FoldersThatCannotBeWorkspacesAreRefused) {
  auto host = start();
  const fs::path file = root() / "notes.txt";
  fs::create_directories(root());
  { std::ofstream(file) << "x"; }
  const struct {
    std::string folder;
    std::string error;
  } cases[] = {
      {"/", "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
      {(root() / "missing").string(), "Workspace folder does not exist."},
      {file.string(), "Workspace root must be a folder."},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(answer_error(host->call("vantor_desk_open_folder", open_folder_request(each.folder))), each.error)
        << each.folder;
  }
  EXPECT_EQ(answer_value(host->call("vantor_get_workspace_state")), (Json{{"active", false}, {"rootPath", ""}}));
  EXPECT_EQ(answer_value(host->call("vantor_chat_lane_snapshot"))["bindings"], Json::array());
}

}  // namespace
}  // namespace quorvex::app
