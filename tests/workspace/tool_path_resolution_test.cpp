#include "workspace/tool_path_resolution.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lanes/chat_lane_host.h"
#include "paths/brain_paths.h"
#include "testing/temp_data_home.h"

namespace quorvex::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEscape = "Path cannot escape the workspace.";
constexpr const char* kReadOnly = "Path is read-only in this chat.";

class WorkspaceToolPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    main_ = base_ / "main";
    ref_ = base_ / "ref";
    for (const fs::path& folder :
         {main_ / "src", main_ / "lib", main_ / "sub", ref_, base_ / "outside" / "d"}) {
      fs::create_directories(folder);
    }
    std::ofstream(main_ / "src" / "a.txt") << "a";
    std::ofstream(ref_ / "b.txt") << "b";
    std::ofstream(base_ / "outside" / "secret.txt") << "s";
    fs::create_symlink(base_ / "outside" / "secret.txt", main_ / "out_file");
    fs::create_symlink(base_ / "outside" / "d", main_ / "out_dir");
    fs::create_symlink(base_ / "outside" / "gone.txt", main_ / "dangling");
    fs::create_symlink(main_ / "src", main_ / "in_link");
    fs::create_symlink(ref_, main_ / "ref_link");

    binding_.chat_id = "thread-1";
    binding_.main = {main_.string(), true};
    binding_.attached = {{ref_.string(), false}, {(main_ / "sub").string(), false}};
  }

  std::string error_of(std::string_view path, bool writable) {
    auto out = resolve_path_in_bound_folders(dir_.app_paths(), binding_, path, writable);
    return out.ok() ? "resolved to " + out->path.string() : out.error();
  }

  quorvex::testing::TempDataHome dir_;
  fs::path base_, main_, ref_;
  lanes::ChatBinding binding_;
};

TEST_F(WorkspaceToolPaths, EscapesAreRefused) {
  const std::vector<std::string> escapes = {"../outside/secret.txt",
                                            "src/../../outside/secret.txt",
                                            (base_ / "outside" / "secret.txt").string(),
                                            (main_ / ".." / "outside" / "secret.txt").string(),
                                            "~",
                                            "~/x",
                                            "~root/x",
                                            "out_file",
                                            "out_dir",
                                            "out_dir/new.txt",
                                            "dangling",
                                            "/usr/local/bin/tool",
                                            "/etc/passwd",
                                            "  " + base_.string() + "/MAIN/src/a.txt"};
  for (const std::string& path : escapes) {
    for (bool writable : {false, true})
      EXPECT_EQ(error_of(path, writable), kEscape) << path << " " << writable;
  }
  // Host folders named for writing, whichever of them this machine has.
  for (const char* top : {"/usr", "/opt", "/mnt", "/work", "/srv", "/media"}) {
    if (!fs::exists(top)) continue;
    EXPECT_EQ(error_of(std::string(top) + "/quorvex-x.txt", true), kEscape) << top;
  }
}

TEST_F(WorkspaceToolPaths, InsidePathsResolve) {
  const std::vector<std::pair<std::string, fs::path>> cases = {
      {"src/a.txt", main_ / "src" / "a.txt"},
      {"/src/a.txt", main_ / "src" / "a.txt"},
      {" \\src\\a.txt ", main_ / "src" / "a.txt"},
      {(main_ / "src" / ".." / "b.ts").string(), main_ / "b.ts"},
      {main_.string() + "/", main_},
      {"in_link/a.txt", main_ / "in_link" / "a.txt"},
      {"in_link/new/x.txt", main_ / "in_link" / "new" / "x.txt"},
      {"/lib/x.ts", main_ / "lib" / "x.ts"},  // the workspace's lib folder, not the host's /lib
      {"/new-folder-quorvex/x.ts", main_ / "new-folder-quorvex" / "x.ts"},
  };
  for (const auto& [path, expected] : cases) {
    auto out = resolve_path_in_bound_folders(dir_.app_paths(), binding_, path, true);
    ASSERT_TRUE(out.ok()) << path << ": " << out.error();
    EXPECT_EQ(out->root, main_) << path;
    EXPECT_EQ(out->path, expected) << path;
  }
}

TEST_F(WorkspaceToolPaths, ReadOnlyFoldersRefuseWrites) {
  const std::string in_ref = (ref_ / "b.txt").string();
  EXPECT_EQ(error_of(in_ref, true), kReadOnly);
  auto read = resolve_path_in_bound_folders(dir_.app_paths(), binding_, in_ref, false);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->root, ref_);
  EXPECT_EQ(read->path, ref_ / "b.txt");
  // The nested read-only folder wins over the writable main folder that holds it.
  EXPECT_EQ(error_of((main_ / "sub" / "x").string(), true), kReadOnly);
  EXPECT_EQ(error_of("sub/x", true), kReadOnly);
  EXPECT_TRUE(resolve_path_in_bound_folders(dir_.app_paths(), binding_, "sub/x", false).ok());
  // A link from the main folder into another bound folder leaves the main folder.
  EXPECT_EQ(error_of("ref_link/b.txt", false), kEscape);

  lanes::ChatBinding read_only = binding_;
  read_only.main.is_writable = false;
  auto out = resolve_path_in_bound_folders(dir_.app_paths(), read_only, "src/a.txt", true);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), kReadOnly);
}

TEST_F(WorkspaceToolPaths, LongestBoundFolderIsChosen) {
  auto chosen = resolve_absolute_workspace_path(binding_, (main_ / "sub" / "x").string());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->folder, (main_ / "sub").string());
  EXPECT_EQ(resolve_absolute_workspace_path(binding_, "src/x")->folder, main_.string());
  EXPECT_EQ(resolve_absolute_workspace_path(binding_, ref_.string() + "//")->folder, ref_.string());
  EXPECT_FALSE(resolve_absolute_workspace_path(binding_, ref_.string() + "x/a"));
}

TEST_F(WorkspaceToolPaths, MissingBoundFolder) {
  binding_.attached.push_back({(base_ / "gone").string(), true});
  auto out = resolve_path_in_bound_folders(dir_.app_paths(), binding_, (base_ / "gone" / "a").string(), false);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "Bound folder is not a directory: " + (base_ / "gone").string());
}

TEST_F(WorkspaceToolPaths, BrainPathsStayInTheBrainDataFolder) {
  auto data = paths::workspace_brain_data_dir(dir_.app_paths(), main_);
  ASSERT_TRUE(data.ok()) << data.error();
  EXPECT_EQ(*resolve_path_under_root(dir_.app_paths(), main_, "/.WorkspaceBrain/skills/x.md"), *data / "skills" / "x.md");
  EXPECT_EQ(*resolve_path_under_root(dir_.app_paths(), main_, "\\.WorkspaceBrain\\memories"), *data / "memories");
  auto out = resolve_path_under_root(dir_.app_paths(), main_, "/.WorkspaceBrain/skills/../../../x");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), kEscape);
  // Not a brain path: an ordinary rooted path.
  EXPECT_EQ(*resolve_path_under_root(dir_.app_paths(), main_, "/.WorkspaceBrain/notes.md"),
            main_ / ".WorkspaceBrain" / "notes.md");
}

TEST_F(WorkspaceToolPaths, CanvasFoldersAndChatBindings) {
  lanes::PersistedLanes persisted;
  persisted.bindings["thread-1"] = binding_;
  lanes::ChatLaneHost host(persisted, dir_.app_paths());

  const std::vector<OpenFolder> open = {{main_, true}};
  auto canvas = resolve_tool_io_path(host, std::nullopt, " " + main_.string() + " ", "/src/a.txt", true, open);
  ASSERT_TRUE(canvas.ok()) << canvas.error();
  EXPECT_EQ(canvas->root, main_);
  EXPECT_EQ(canvas->path, main_ / "src" / "a.txt");
  EXPECT_EQ(resolve_tool_io_path(host, std::string(" "), main_.string(), "../x", false, open).error(), kEscape);
  EXPECT_EQ(resolve_tool_io_path(host, std::nullopt, main_.string(), "src/a.txt", false).error(),
            std::string(kCanvasFolderNotOpen) + main_.string())
      << "without open folders no canvas folder is reachable";

  auto bound =
      resolve_tool_io_path(host, std::string(" thread-1 "), std::nullopt, ref_.string() + "/b.txt", true);
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error(), kReadOnly);

  EXPECT_EQ(resolve_tool_io_path(host, std::nullopt, std::nullopt, "a", false).error(),
            "Canvas I/O requires an explicit folder path.");
  EXPECT_EQ(require_chat_binding(host, std::nullopt).error(), "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(require_chat_binding(host, std::string(" t2 ")).error(),
            "Chat `t2` has no folder bind. Bind the chat before tool I/O.");
  EXPECT_EQ(*bound_main_folder(host, "thread-1"), main_);

  lanes::ChatBinding gone = binding_;
  gone.chat_id = "thread-2";
  gone.main.folder = (base_ / "gone").string();
  persisted.bindings["thread-2"] = gone;
  lanes::ChatLaneHost second(persisted, dir_.app_paths());
  EXPECT_EQ(bound_main_folder(second, "thread-2").error(),
            "Chat `thread-2` folder bind is not a directory: " + gone.main.folder);
}

// The explicit folder of a page's command: a real folder, one the application has open, and, for
// a write, one that may be written.
TEST_F(WorkspaceToolPaths, CanvasFoldersMustBeOpen) {
  fs::create_directories(base_ / "home");
  std::ofstream(base_ / "notes.txt") << "n";
  fs::create_directory_symlink(main_, base_ / "to-main");
  const std::vector<OpenFolder> open = {{main_, true}, {ref_, false}};
  const std::string not_open(kCanvasFolderNotOpen);
  const std::string not_directory(kCanvasFolderNotDirectory);
  const struct {
    std::string folder;
    bool write;
    std::string answer;  // the folder reached, or the error
  } cases[] = {
      {main_.string(), true, main_.string()},
      {" " + main_.string() + " ", false, main_.string()},
      {(main_ / "src").string(), true, (main_ / "src").string()},
      {(base_ / "to-main").string(), true, main_.string()},
      {ref_.string(), false, ref_.string()},
      {ref_.string(), true, kReadOnly},
      {(base_ / "home").string(), false, not_open + (base_ / "home").string()},
      {base_.string(), false, not_open + base_.string()},
      {(main_ / ".." / "home").string(), false, not_open + (main_ / ".." / "home").string()},
      {(main_ / "out_dir").string(), false, not_open + (main_ / "out_dir").string()},
      {"  ", false, "Canvas I/O requires an explicit folder path."},
      {(base_ / "nope").string(), false, not_directory + (base_ / "nope").string()},
      {(base_ / "notes.txt").string(), false, not_directory + (base_ / "notes.txt").string()},
      {"/", false, "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
      {"relative", false, "Workspace folder must be an absolute path."},
  };
  for (const auto& each : cases) {
    auto folder = require_canvas_folder(each.folder, open, each.write);
    EXPECT_EQ(folder.ok() ? folder->string() : folder.error(), each.answer) << each.folder << " " << each.write;
  }
  EXPECT_EQ(require_canvas_folder(main_.string(), {}, false).error(), not_open + main_.string());
}

}  // namespace
}  // namespace quorvex::workspace
