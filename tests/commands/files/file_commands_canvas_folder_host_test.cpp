// The explicit folder of the page's file and terminal commands (workspaceRootPath) is checked as a
// chat's folder is, and must be open in the application: a window's workspace, or a folder bound
// to a chat. Any other folder (the home folder, a parent of an open one, one reached through "..")
// is refused, and nothing is read or written there.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/json.h"
#include "testing/host_test.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;

constexpr const char* kCanvasNotOpen = "Canvas folder is not open in a window or bound to a chat: ";
constexpr const char* kCanvasNotDirectory = "Canvas folder is not a directory: ";

Json canvas_lane_request(const Json& fields) { return Json{{"request", fields}}; }

class CanvasFolderHost : public testing::HostTest {};

TEST_F(CanvasFolderHost, FoldersThatCannotBeWorkspacesAreRefusedAndNothingIsWritten) {
  const fs::path base = fs::canonical(root()) / "folders";
  fs::create_directories(base);
  const fs::path good = base / "good";
  fs::create_directories(good);
  std::ofstream(base / "notes.txt") << "x";
  fs::create_directory_symlink("/", base / "to-root");
  fs::create_directory_symlink(good, base / "to-good");
  testing::TestHostProcess& host = this->host();
  answer_value(host.call("vantor_chat_lane_bind", canvas_lane_request({{"chatId", "page"}, {"folder", good}})));

  const std::string probe = "quorvex-canvas-probe-" + std::to_string(::getpid()) + ".txt";
  const struct {
    std::string root;
    fs::path lands_in;  // where a write would have gone
    std::string error;
  } cases[] = {
      {"/", "/", "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
      {"/proc/self/root", "/", "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
      {(base / "to-root").string(), "/",
       "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
      {(base / "notes.txt").string(), base, kCanvasNotDirectory + (base / "notes.txt").string()},
      {fs::relative(good, fs::current_path()).string(), good, "Workspace folder must be an absolute path."},
      {(base / "missing").string(), base / "missing", kCanvasNotDirectory + (base / "missing").string()},
      {" " + (base / "missing").string() + " ", base / "missing", kCanvasNotDirectory + (base / "missing").string()},
      {good.string() + std::string("\0", 1), good, kCanvasNotDirectory + good.string() + std::string("\0", 1)},
      {"/etc", "/etc", "A system folder cannot be a writable chat folder; attach it read-only instead."},
  };
  for (const auto& each : cases) {
    const Json args = {{"path", probe}, {"content", "x"}, {"workspaceRootPath", each.root}};
    EXPECT_EQ(answer_error(host.call("vantor_write_file", args)), each.error) << each.root;
    EXPECT_EQ(answer_error(host.call("vantor_create_folder", args)), each.error) << each.root;
    // A read names what it lacks: a system folder nobody opened is not open.
    const std::string read_error =
        each.root == "/etc" ? std::string(workspace::kCanvasFolderNotOpen) + "/etc" : each.error;
    EXPECT_EQ(answer_error(host.call("vantor_list_dir", {{"path", ""}, {"workspaceRootPath", each.root}})),
              read_error)
        << each.root;
    EXPECT_EQ(answer_error(host.call("vantor_execute_command", {{"command", "ls"}, {"workspaceRootPath", each.root}})),
              each.error)
        << each.root;
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(each.lands_in / probe, ignored)) << each.root;
    fs::remove_all(each.lands_in / probe, ignored);  // what an unchecked folder let through
  }

  // A bound folder, and a link to it, work.
  for (const fs::path& folder : {good, base / "to-good"}) {
    const std::string at = folder.string();
    answer_value(host.call("vantor_write_file", {{"path", "a.txt"}, {"content", at}, {"workspaceRootPath", at}}));
    EXPECT_EQ(answer_value(host.call("vantor_read_file", {{"path", "a.txt"}, {"workspaceRootPath", at}})), at);
  }
}

// Every command that takes the explicit folder: a window's workspace and a chat's attached folder
// are open; the home folder, the folder above an open one and a folder reached through ".." are not.
TEST_F(CanvasFolderHost, OnlyFoldersOpenInTheAppAreReached) {
  const fs::path base = fs::canonical(root()) / "folders";
  const fs::path window = base / "window";
  const fs::path attached = base / "attached";
  const fs::path reference = base / "reference";
  const fs::path chat = base / "chat";
  const fs::path sibling = base / "sibling";
  const fs::path home = app_paths().home;
  for (const fs::path& folder : {window / "src", attached, reference, chat, sibling}) fs::create_directories(folder);
  for (const fs::path& folder : {window, attached, reference, sibling, home}) std::ofstream(folder / "a.txt") << "a";
  testing::TestHostProcess& host = this->host();
  // The window opens its workspace; another chat, seated in no window, has a folder attached
  // writable and one read-only.
  answer_value(host.call("vantor_desk_open_folder", canvas_lane_request({{"folder", window.string()}})));
  answer_value(host.call("vantor_chat_lane_bind", canvas_lane_request({{"chatId", "other"}, {"folder", chat}})));
  answer_value(host.call("vantor_chat_lane_attach",
                         canvas_lane_request({{"chatId", "other"}, {"folder", attached}, {"isWritable", true}})));
  answer_value(host.call("vantor_chat_lane_attach",
                         canvas_lane_request({{"chatId", "other"}, {"folder", reference}, {"isWritable", false}})));

  const std::string open_folders[] = {window.string(), (window / "src").string(), attached.string()};
  for (const std::string& folder : open_folders) {
    answer_value(host.call("vantor_write_file", Json{{"path", "w.txt"}, {"content", "w"}, {"workspaceRootPath", folder}}));
    EXPECT_EQ(answer_value(host.call("vantor_read_file", Json{{"path", "w.txt"}, {"workspaceRootPath", folder}})), "w")
        << folder;
    EXPECT_NE(answer_value(host.call("vantor_list_dir", Json{{"path", ""}, {"workspaceRootPath", folder}}))
                  .get<std::string>()
                  .find("w.txt"),
              std::string::npos)
        << folder;
    EXPECT_EQ(answer_value(host.call("vantor_read_files", Json{{"paths", {"w.txt"}}, {"workspaceRootPath", folder}}))
                  [0]["content"],
              "w")
        << folder;
    answer_value(host.call("vantor_move_path",
                           Json{{"fromPath", "w.txt"}, {"toPath", "v.txt"}, {"workspaceRootPath", folder}}));
    answer_value(host.call("vantor_delete_file", Json{{"path", "v.txt"}, {"workspaceRootPath", folder}}));
    answer_value(host.call("vantor_create_folder", Json{{"path", "made"}, {"workspaceRootPath", folder}}));
    EXPECT_TRUE(fs::is_directory(fs::path(folder) / "made")) << folder;
    EXPECT_EQ(answer_value(host.call("vantor_shell_jail_verdict",
                                     Json{{"command", "ls"}, {"workspaceRootPath", folder}}))["kind"],
              "allow")
        << folder;
    const Json started =
        answer_value(host.call("vantor_execute_command", Json{{"command", "true"}, {"workspaceRootPath", folder}}));
    EXPECT_TRUE(started.contains("sessionId")) << folder;
  }

  // A read-only attachment may be read, not written.
  EXPECT_EQ(answer_value(host.call("vantor_read_file", Json{{"path", "a.txt"}, {"workspaceRootPath", reference}})),
            "a");
  for (const char* command : {"vantor_write_file", "vantor_create_folder"}) {
    EXPECT_EQ(answer_error(host.call(command, Json{{"path", "w.txt"}, {"content", "w"}, {"workspaceRootPath", reference}})),
              "Path is read-only in this chat.")
        << command;
  }
  EXPECT_EQ(answer_error(host.call("vantor_execute_command", Json{{"command", "touch w.txt"}, {"workspaceRootPath", reference}})),
            "Path is read-only in this chat.");
  EXPECT_FALSE(fs::exists(reference / "w.txt"));

  const std::string closed[] = {
      home.string(),
      base.string(),
      sibling.string(),
      (window / ".." / "sibling").string(),
      (attached / "..").string(),
      fs::canonical(root()).string(),
  };
  for (const std::string& folder : closed) {
    const std::string refused = kCanvasNotOpen + folder;
    EXPECT_EQ(answer_error(host.call("vantor_read_file", Json{{"path", "a.txt"}, {"workspaceRootPath", folder}})),
              refused);
    EXPECT_EQ(answer_error(host.call("vantor_read_files", Json{{"paths", {"a.txt"}}, {"workspaceRootPath", folder}})),
              refused);
    EXPECT_EQ(answer_error(host.call("vantor_list_dir", Json{{"path", ""}, {"workspaceRootPath", folder}})), refused);
    EXPECT_EQ(answer_error(host.call("vantor_write_file",
                                     Json{{"path", "w.txt"}, {"content", "w"}, {"workspaceRootPath", folder}})),
              refused);
    EXPECT_EQ(answer_error(host.call("vantor_create_folder", Json{{"path", "made"}, {"workspaceRootPath", folder}})),
              refused);
    EXPECT_EQ(answer_error(host.call("vantor_delete_file", Json{{"path", "a.txt"}, {"workspaceRootPath", folder}})),
              refused);
    EXPECT_EQ(answer_error(host.call("vantor_move_path",
                                     Json{{"fromPath", "a.txt"}, {"toPath", "b.txt"}, {"workspaceRootPath", folder}})),
              refused);
    EXPECT_EQ(answer_error(host.call("vantor_execute_command",
                                     Json{{"command", "touch w.txt"}, {"workspaceRootPath", folder}})),
              refused);
    EXPECT_EQ(answer_error(host.call("vantor_shell_jail_verdict", Json{{"command", "ls"}, {"workspaceRootPath", folder}})),
              refused);
  }
  for (const fs::path& folder : {home, base, sibling, fs::canonical(root())}) {
    EXPECT_FALSE(fs::exists(folder / "w.txt")) << folder;
    EXPECT_FALSE(fs::exists(folder / "made")) << folder;
  }
  EXPECT_TRUE(fs::exists(home / "a.txt"));
  EXPECT_TRUE(fs::exists(sibling / "a.txt"));
  // Inside an open folder, ".." still cannot leave it.
  EXPECT_EQ(answer_error(host.call("vantor_read_file", Json{{"path", "../sibling/a.txt"}, {"workspaceRootPath", window}})),
            "Path cannot escape the workspace.");
  EXPECT_EQ(answer_error(host.call("vantor_write_file",
                                   Json{{"path", "../sibling/w.txt"}, {"content", "w"}, {"workspaceRootPath", window}})),
            "Path cannot escape the workspace.");
  EXPECT_FALSE(fs::exists(sibling / "w.txt"));
}

}  // namespace
}  // namespace quorvex::commands
