// The explicit folder of the file commands (workspaceRootPath) is checked as a chat's folder is:
// a folder that could not be a writable workspace is refused with the workspace folder check's
// text, and nothing is read or written there.

#include <unistd.h>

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

  const std::string probe = "quorvex-canvas-probe-" + std::to_string(::getpid()) + ".txt";
  const struct {
    std::string root;
    fs::path lands_in;  // where a write would have gone
    std::string error;
  } cases[] = {
      {"/", "/", "Open a project folder \u2014 the filesystem root cannot be a Vantor workspace."},
      {"/proc/self/root", "/", "Open a project folder \u2014 the filesystem root cannot be a Vantor workspace."},
      {(base / "to-root").string(), "/",
       "Open a project folder \u2014 the filesystem root cannot be a Vantor workspace."},
      {(base / "notes.txt").string(), base, "Workspace root must be a folder."},
      {fs::relative(good, fs::current_path()).string(), good, "Workspace folder must be an absolute path."},
      {(base / "missing").string(), base / "missing", "Workspace folder does not exist."},
      {good.string() + std::string("\0", 1), good, "Workspace folder does not exist."},
      {"/etc", "/etc", "A system folder cannot be a writable chat folder; attach it read-only instead."},
  };
  for (const auto& each : cases) {
    const Json args = {{"path", probe}, {"content", "x"}, {"workspaceRootPath", each.root}};
    EXPECT_EQ(answer_error(host.call("vantor_write_file", args)), each.error) << each.root;
    EXPECT_EQ(answer_error(host.call("vantor_create_folder", args)), each.error) << each.root;
    EXPECT_EQ(answer_error(host.call("vantor_list_dir", {{"path", ""}, {"workspaceRootPath", each.root}})),
              each.error)
        << each.root;
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(each.lands_in / probe, ignored)) << each.root;
    fs::remove_all(each.lands_in / probe, ignored);  // what an unchecked folder let through
  }

  // A good folder, and a link to it, work.
  for (const fs::path& folder : {good, base / "to-good"}) {
    const std::string at = folder.string();
    answer_value(host.call("vantor_write_file", {{"path", "a.txt"}, {"content", at}, {"workspaceRootPath", at}}));
    EXPECT_EQ(answer_value(host.call("vantor_read_file", {{"path", "a.txt"}, {"workspaceRootPath", at}})), at);
  }
}

}  // namespace
}  // namespace quorvex::commands
