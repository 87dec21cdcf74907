// The file tree lists only the folders of the calling window: the folders bound to its chats (desk
// chat, side chats, split-view columns) and the workspace it has open, and folders inside them.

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
using testing::TestHostProcess;

constexpr const char* kNotOpen = "Folder is not open in this window: ";

Json request(const Json& fields) { return Json{{"request", fields}}; }

class FileTreeScopeHost : public testing::HostTest {
 protected:
  void SetUp() override {
    base_ = fs::canonical(root()) / "folders";
    for (const char* name : {"window", "side", "column", "sibling", "elsewhere"}) {
      fs::create_directories(base_ / name);
      std::ofstream(base_ / name / "file.txt") << name;
    }
    fs::create_directories(base_ / "window" / "src");
    fs::create_directory_symlink(base_ / "sibling", base_ / "window" / "escape");
    fs::create_directory_symlink(base_ / "window", base_ / "to-window");
  }
  // The paths of the tree of `folder` as the window asks for it.
  static Json tree_paths(TestHostProcess& host, const std::string& folder, const std::string& window = "main") {
    const Json tree = answer_value(host.call("vantor_build_file_tree", Json{{"folder", folder}}, window));
    Json paths = Json::array();
    for (const Json& entry : tree["tree"]) paths.push_back(entry["path"]);
    return paths;
  }

  fs::path base_;
};

TEST_F(FileTreeScopeHost, TheWindowsFoldersListAndOthersAreRefused) {
  TestHostProcess& host = this->host();
  const fs::path window = base_ / "window";
  answer_value(host.call("vantor_desk_open_folder", request({{"folder", window.string()}})));
  answer_value(host.call("vantor_chat_lane_bind", request({{"chatId", "side"}, {"folder", base_ / "side"}})));
  answer_value(host.call("vantor_chat_lane_seat_side", request({{"chatId", "side"}})));
  // A chat of another window, and a chat bound to a folder but seated nowhere.
  answer_value(host.call("vantor_chat_lane_bind", request({{"chatId", "theirs"}, {"folder", base_ / "elsewhere"}})));
  answer_value(host.call("vantor_chat_lane_seat_side", request({{"chatId", "theirs"}}), "other"));
  answer_value(host.call("vantor_chat_lane_bind", request({{"chatId", "loose"}, {"folder", base_ / "sibling"}})));

  EXPECT_EQ(tree_paths(host, ""), (Json::array({"/src", "/file.txt"}))) << "the window's own folder";
  EXPECT_EQ(tree_paths(host, " " + window.string() + " "), (Json::array({"/src", "/file.txt"})));
  EXPECT_EQ(tree_paths(host, (base_ / "to-window").string()), (Json::array({"/src", "/file.txt"})));
  EXPECT_EQ(tree_paths(host, (window / "src").string()), Json::array()) << "a folder inside the window's folder";
  EXPECT_EQ(tree_paths(host, (base_ / "side").string()), Json::array({"/file.txt"})) << "a side chat's folder";
  EXPECT_EQ(tree_paths(host, (base_ / "elsewhere").string(), "other"), Json::array({"/file.txt"}));

  const std::string outside[] = {
      "/",
      "/proc/self/root",
      app_paths().home.string(),
      root().string(),
      (base_ / "sibling").string(),
      (window / "escape").string(),
      (window / ".." / "sibling").string(),
      (base_ / "elsewhere").string(),
      base_.string(),
      "window",
      fs::relative(window, fs::current_path()).string(),
      window.string() + std::string("\0", 1),
  };
  for (const std::string& folder : outside) {
    EXPECT_EQ(answer_error(host.call("vantor_build_file_tree", Json{{"folder", folder}})), kNotOpen + folder)
        << folder;
  }
  EXPECT_EQ(answer_error(host.call("vantor_build_file_tree", Json{{"folder", (window / "file.txt").string()}})),
            "Folder is not a directory: " + (window / "file.txt").string());
}

TEST_F(FileTreeScopeHost, TheOpenWorkspaceListsWithoutADeskAndColumnsList) {
  // A restored split view whose column chat is bound to its own folder.
  const fs::path lanes = bindings_file();
  fs::create_directories(lanes.parent_path());
  const Json bound = {{"chatId", "col"}, {"main", {{"folder", (base_ / "column").string()}, {"isWritable", true}}},
                      {"attached", {{{"folder", (base_ / "side").string()}, {"isWritable", false}}}}};
  std::ofstream(lanes) << Json{{"bindings", {bound}},
                               {"seatedSideByWindow", {{"main", {"col"}}}},
                               {"layoutByWindow", {{"main", "columns"}}},
                               {"columnsByWindow", {{"main", {"col"}}}}}
                              .dump();
  TestHostProcess& host = this->host();
  EXPECT_EQ(tree_paths(host, (base_ / "column").string()), Json::array({"/file.txt"})) << "a column's folder";
  EXPECT_EQ(tree_paths(host, (base_ / "side").string()), Json::array({"/file.txt"})) << "an attached folder";
  EXPECT_EQ(answer_error(host.call("vantor_build_file_tree", Json{{"folder", (base_ / "window").string()}})),
            kNotOpen + (base_ / "window").string());

  answer_value(host.call("vantor_window_layout_set", request({{"layout", "classic"}})));
  answer_value(host.call("vantor_chat_lane_bind", request({{"chatId", "desk"}, {"folder", base_ / "window"}})));
  answer_value(host.call("vantor_chat_lane_set_desk", request({{"chatId", "desk"}})));
  answer_value(host.call("vantor_column_unseat", request({{"chatId", "col"}})));
  answer_value(host.call("vantor_chat_lane_unseat_side", request({{"chatId", "col"}})));
  // The window keeps its workspace open when it has no desk chat.
  answer_value(host.call("vantor_chat_lane_set_desk", request(Json::object())));
  EXPECT_EQ(tree_paths(host, (base_ / "window").string()), (Json::array({"/src", "/file.txt"})));
  EXPECT_EQ(answer_error(host.call("vantor_build_file_tree", Json{{"folder", (base_ / "column").string()}})),
            kNotOpen + (base_ / "column").string());
}

}  // namespace
}  // namespace quorvex::commands
