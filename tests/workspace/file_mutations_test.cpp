// File work of the window's file commands on a real temporary folder: line counts,
// reads, writes, folder creation, delete (never the folder itself), move and listing.

#include "workspace/file_mutations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_data_home.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Records what the hooks were told, in order.
struct HookLog {
  std::vector<std::string> calls;
  WorkspaceChangeHooks hooks(bool fail_reindex = false) {
    WorkspaceChangeHooks out;
    out.note_write = [this](const fs::path& root) { calls.push_back("note " + root.filename().string()); };
    out.reindex_path = [this, fail_reindex](const fs::path& root, const fs::path&, std::string_view path,
                                            bool ignore) -> Status {
      calls.push_back("reindex " + root.filename().string() + " " + std::string(path) +
                      (ignore ? " ignore" : ""));
      if (fail_reindex) return Err("disk I/O error");
      return {};
    };
    out.remove_from_index = [this](const fs::path& root, const fs::path&, std::string_view path) -> Status {
      calls.push_back("remove " + root.filename().string() + " " + std::string(path));
      return {};
    };
    out.record_edit = [this](const fs::path&, std::string_view path, EditWriterKind kind) {
      calls.push_back(std::string(kind == EditWriterKind::Agent ? "agent " : "human ") + std::string(path));
    };
    return out;
  }
};

class WorkspaceFileMutations : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.path();
    root_ = base_ / "ws";
    fs::create_directories(root_);
  }

  quorvex::testing::TempDataHome dir_;
  fs::path base_, root_;
  HookLog log_;
};

TEST(WorkspaceWriterKinds, SourceTexts) {
  for (const char* agent : {"a", "bot", " Agent ", "BROWSER-COMMAND"}) {
    EXPECT_EQ(parse_edit_writer_kind(agent), EditWriterKind::Agent) << agent;
  }
  for (const char* human : {"u", "User", "human", "github"}) {
    EXPECT_EQ(parse_edit_writer_kind(human), EditWriterKind::Human) << human;
  }
  for (const char* none : {"", "me", "agents"}) EXPECT_EQ(parse_edit_writer_kind(none), std::nullopt) << none;
}

TEST_F(WorkspaceFileMutations, ReadsReportEachFile) {
  put(root_ / "a.txt", "hello");
  put(root_ / "bin.dat", std::string("\xff\xfe", 2));
  auto results = read_target_texts({{root_ / "a.txt", "/a.txt"},
                                    {root_ / "missing.txt", "/missing.txt"},
                                    {root_ / "bin.dat", "/bin.dat"},
                                    {root_ / "a.txt", "/a.txt"}});
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].content, "hello");
  EXPECT_EQ(results[0].error, std::nullopt);
  EXPECT_EQ(results[1].content, std::nullopt);
  EXPECT_EQ(results[1].error, "No such file or directory");
  EXPECT_EQ(results[2].error, "stream did not contain valid UTF-8");
  EXPECT_EQ(results[3].content, "hello");
  OrderedJson json = results[1];
  EXPECT_EQ(json.dump(), R"({"path":"/missing.txt","content":null,"error":"No such file or directory"})");
}

TEST_F(WorkspaceFileMutations, WriteNewFileThenOverwrite) {
  WriteFileRequest request{root_, root_ / "src/new/x.txt", "src/new/x.txt", "a\nb", std::string("Agent")};
  auto first = write_workspace_file(request, log_.hooks());
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_FALSE(first->existed);
  EXPECT_EQ(first->before_content, "");
  EXPECT_EQ(first->diff_stats, (DiffStats{2, 1}));
  EXPECT_EQ(first->bytes_written, 3u);
  EXPECT_EQ(slurp(root_ / "src/new/x.txt"), "a\nb");
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"agent src/new/x.txt", "note ws", "reindex ws src/new/x.txt"}));
  OrderedJson json = *first;
  EXPECT_EQ(json.dump(),
            R"({"diffStats":{"added":2,"removed":1},"beforeContent":"","existed":false,"bytesWritten":3})");
  OrderedJson event = agent_write_change_payload(request, *first);
  EXPECT_EQ(event["action"], "add");
  EXPECT_EQ(event["path"], "/src/new/x.txt");
  EXPECT_EQ(event["source"], "bot");

  log_.calls.clear();
  request.content = "a\nB\nc";
  request.source = "me";
  auto second = write_workspace_file(request, log_.hooks());
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->existed);
  EXPECT_EQ(second->before_content, "a\nb");
  EXPECT_EQ(second->diff_stats, (DiffStats{2, 1}));
  // An overwrite by no known writer: no attribution, no new-file note, still reindexed.
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"reindex ws src/new/x.txt"}));
  EXPECT_EQ(agent_write_change_payload(request, *second)["action"], "change");
}

TEST_F(WorkspaceFileMutations, WriteFailsOnReindexButKeepsTheFile) {
  WriteFileRequest request{root_, root_ / "a.txt", "a.txt", "new", std::nullopt};
  auto written = write_workspace_file(request, log_.hooks(true));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "disk I/O error");
  EXPECT_EQ(slurp(root_ / "a.txt"), "new");
}

TEST_F(WorkspaceFileMutations, CreateFolderTwice) {
  ASSERT_TRUE(create_workspace_folder(root_, root_ / "a/b/c", log_.hooks()).ok());
  ASSERT_TRUE(create_workspace_folder(root_, root_ / "a/b/c", log_.hooks()).ok());
  EXPECT_TRUE(fs::is_directory(root_ / "a/b/c"));
  put(root_ / "file", "x");
  EXPECT_FALSE(create_workspace_folder(root_, root_ / "file", log_.hooks()).ok());
}

TEST_F(WorkspaceFileMutations, DeleteRefusesTheFolderItself) {
  put(root_ / "keep.txt", "k");
  fs::create_symlink(root_, base_ / "ws_link");
  for (const fs::path& target : {root_, root_ / ".", root_ / "sub/..", fs::path(root_.string() + "/")}) {
    Status deleted = delete_workspace_path(root_, target, "/", root_ / "store", log_.hooks());
    ASSERT_FALSE(deleted.ok()) << target;
    EXPECT_EQ(deleted.error(), kDeleteRootError);
  }
  // The same folder reached through a link is still the folder itself.
  Status via_link = delete_workspace_path(base_ / "ws_link", root_, "", root_ / "store", log_.hooks());
  EXPECT_FALSE(via_link.ok());
  EXPECT_TRUE(fs::exists(root_ / "keep.txt"));
  EXPECT_TRUE(log_.calls.empty());
  // A link inside the folder that points at the folder is removed as a link.
  fs::create_symlink(root_, root_ / "self");
  EXPECT_TRUE(delete_workspace_path(root_, root_ / "self", "self", root_ / "store", log_.hooks()).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "self")));
  EXPECT_TRUE(fs::exists(root_ / "keep.txt"));
}

TEST_F(WorkspaceFileMutations, DeleteFilesFoldersAndLinks) {
  put(root_ / "dir/a.txt", "a");
  put(root_ / "dir/deep/b.txt", "b");
  put(base_ / "outside/keep.txt", "k");
  fs::create_symlink(base_ / "outside", root_ / "dir/out_link");

  ASSERT_TRUE(delete_workspace_path(root_, root_ / "dir", "dir", root_ / "store", log_.hooks()).ok());
  EXPECT_FALSE(fs::exists(root_ / "dir"));
  EXPECT_TRUE(fs::exists(base_ / "outside/keep.txt"));  // the link went, not its target
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"note ws", "reindex ws dir ignore"}));

  Status missing =
      delete_workspace_path(root_, root_ / "nope.txt", "nope.txt", root_ / "store", log_.hooks());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");

  // A failed reindex is only logged.
  put(root_ / "x.txt", "x");
  EXPECT_TRUE(delete_workspace_path(root_, root_ / "x.txt", "x.txt", root_ / "store", log_.hooks(true)).ok());
  EXPECT_FALSE(fs::exists(root_ / "x.txt"));
}

TEST(WorkspaceMovePlans, TextChecks) {
  EXPECT_EQ(plan_move("/a/b", "/a/b").value(), MovePlan::Nothing);
  EXPECT_EQ(plan_move("/src", "/src2").value(), MovePlan::Move);
  EXPECT_EQ(plan_move("/src", "/src/old").error(), "Cannot move a path into itself.");
  EXPECT_EQ(plan_move("/src", "/").error(), "Cannot move a path into itself.");
  EXPECT_EQ(plan_move("/", "/x").error(), kMoveRootError);
}

TEST_F(WorkspaceFileMutations, MoveWithinOneRootAndAcross) {
  put(root_ / "a/b.txt", "b");
  MoveRequest request{root_,           root_ / "a/b.txt", root_ / "store", root_, root_ / "new/dir/b.txt",
                      root_ / "store", "/a/b.txt",        "/new/dir/b.txt"};
  ASSERT_TRUE(move_workspace_path(request, log_.hooks()).ok());
  EXPECT_EQ(slurp(root_ / "new/dir/b.txt"), "b");
  EXPECT_FALSE(fs::exists(root_ / "a/b.txt"));
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"note ws", "remove ws /a/b.txt", "reindex ws /new/dir/b.txt"}));

  // Across two folders: both noted, the source store loses the path, the destination store gains it.
  const fs::path other = base_ / "other";
  fs::create_directories(other);
  log_.calls.clear();
  MoveRequest across{root_,           root_ / "new",   root_ / "store", other,
                     other / "moved", other / "store", "/new",          "/moved"};
  ASSERT_TRUE(move_workspace_path(across, log_.hooks()).ok());
  EXPECT_EQ(slurp(other / "moved/dir/b.txt"), "b");
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"note ws", "note other", "remove ws /new", "reindex other /moved"}));
}

TEST_F(WorkspaceFileMutations, MoveRefusals) {
  put(root_ / "a.txt", "a");
  put(root_ / "b.txt", "b");
  MoveRequest onto{root_,           root_ / "a.txt", root_ / "s", root_,
                   root_ / "b.txt", root_ / "s",     "/a.txt",    "/b.txt"};
  Status taken = move_workspace_path(onto, log_.hooks());
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), "A file or folder already exists at /b.txt.");
  EXPECT_EQ(slurp(root_ / "a.txt"), "a");
  EXPECT_EQ(slurp(root_ / "b.txt"), "b");

  MoveRequest missing{root_,           root_ / "c.txt", root_ / "s", root_,
                      root_ / "d.txt", root_ / "s",     "/c.txt",    "/d.txt"};
  EXPECT_EQ(move_workspace_path(missing, log_.hooks()).error(), "Source path was not found: /c.txt");

  MoveRequest whole{root_, root_, root_ / "s", root_, root_ / "x", root_ / "s", "/", "/x"};
  EXPECT_EQ(move_workspace_path(whole, log_.hooks()).error(), kMoveRootError);
  EXPECT_TRUE(log_.calls.empty());
}

TEST_F(WorkspaceFileMutations, ListingOrderKindsAndErrors) {
  fs::create_directories(root_ / "Zeta");
  fs::create_directories(root_ / "alpha");
  put(root_ / "b.txt", "");
  put(root_ / ".hidden", "");
  fs::create_symlink(root_ / "alpha", root_ / "link_to_dir");
  auto listing = list_directory(root_);
  ASSERT_TRUE(listing.ok()) << listing.error();
  EXPECT_EQ(*listing, "dir: Zeta\ndir: alpha\nfile: .hidden\nfile: b.txt\nfile: link_to_dir");
  EXPECT_EQ(list_directory(root_ / "alpha").value(), "");
  EXPECT_FALSE(list_directory(root_ / "b.txt").ok());
  EXPECT_EQ(list_directory(root_ / "missing").error(), "No such file or directory");
}

}  // namespace
}  // namespace quorvex::workspace
