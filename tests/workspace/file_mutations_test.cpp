// File work of the window's file commands on a real temporary folder: line counts,
// reads, writes, folder creation, delete (never the folder itself), move and listing.

#include "paths/file_text.h"
#include "workspace/file_mutations.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "paths/descriptor_file_ops.h"
#include "records/record_json.h"
#include "testing/temp_data_home.h"
#include "workspace/desktop_fs_change.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {

using namespace quorvex::paths;
namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

using index_test::put;

// Records what the hooks were told, in order.
struct HookLog {
  std::vector<std::string> calls;
  WorkspaceChangeHooks hooks(bool fail_reindex = false) {
    WorkspaceChangeHooks out;
    out.note_write = [this](const fs::path& root) { calls.push_back("note " + root.filename().string()); };
    out.reindex_path = [this, fail_reindex](const fs::path& root, const fs::path&, const paths::RootedPath& path,
                                            bool ignore) -> Status {
      calls.push_back("reindex " + root.filename().string() + " " + path.text() +
                      (ignore ? " ignore" : ""));
      if (fail_reindex) return Err("disk I/O error");
      return {};
    };
    out.remove_from_index = [this, fail_reindex](const fs::path& root, const fs::path&,
                                                 const paths::RootedPath& path) -> Status {
      calls.push_back("remove " + root.filename().string() + " " + path.text());
      if (fail_reindex) return Err("remove failed");
      return {};
    };
    out.move_in_index = [this, fail_reindex](const fs::path& root, const fs::path&, const paths::RootedPath& from,
                                             const paths::RootedPath& to) -> Status {
      calls.push_back("move " + root.filename().string() + " " + from.text() + " " + to.text());
      if (fail_reindex) return Err("move failed");
      return {};
    };
    out.record_edit = [this](const fs::path&, const paths::RootedPath& path, EditWriterKind kind) {
      calls.push_back(std::string(kind == EditWriterKind::Agent ? "agent " : "human ") + path.text());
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

  ConfinedPath in_root(const fs::path& relative) const { return ConfinedPath{root_, relative}; }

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
  auto results = read_target_texts({{in_root("a.txt"), "/a.txt"},
                                    {in_root("missing.txt"), "/missing.txt"},
                                    {in_root("bin.dat"), "/bin.dat"},
                                    {in_root("a.txt"), "/a.txt"}});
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
  WriteFileRequest request{root_, in_root("src/new/x.txt"), "src/new/x.txt", "a\nb", std::string("Agent"), paths::RootedPath::from_text("src/new/x.txt")};
  auto first = write_workspace_file(dir_.app_paths(), request, log_.hooks());
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_FALSE(first->existed);
  EXPECT_EQ(first->before_content, "");
  EXPECT_EQ(first->diff_stats, (DiffStats{2, 1}));
  EXPECT_EQ(first->bytes_written, 3u);
  EXPECT_EQ(slurp(root_ / "src/new/x.txt"), "a\nb");
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"agent /src/new/x.txt", "note ws", "reindex ws /src/new/x.txt"}));
  OrderedJson json = *first;
  EXPECT_EQ(json.dump(),
            R"({"diffStats":{"added":2,"removed":1},"beforeContent":"","existed":false,"bytesWritten":3})");
  const DesktopFsChange event = agent_write_change(request, *first);
  EXPECT_EQ(event.action, "add");
  EXPECT_EQ(event.path, "/src/new/x.txt");
  EXPECT_EQ(event.source, "bot");
  // The event as the page receives it, key by key.
  EXPECT_EQ(records::to_json_value(event).dump(),
            R"({"action":"add","beforeContent":"","content":"a\nb","createdFolders":["/src/new","/src"],)"
            R"("diffStats":{"added":2,"removed":1},)"
            R"("newPath":null,"oldPath":null,"path":"/src/new/x.txt","rootPath":)" +
                Json(fs::canonical(root_).string()).dump() + R"(,"source":"bot"})");

  log_.calls.clear();
  request.content = "a\nB\nc";
  request.source = "me";
  auto second = write_workspace_file(dir_.app_paths(), request, log_.hooks());
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->existed);
  EXPECT_EQ(second->before_content, "a\nb");
  EXPECT_EQ(second->diff_stats, (DiffStats{2, 1}));
  // An overwrite by no known writer: no attribution, no new-file note, still reindexed.
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"reindex ws /src/new/x.txt"}));
  EXPECT_EQ(agent_write_change(request, *second).action, "change");
}

// The file is written before the index is told: a failing reindex does not undo the write, so
// the write is answered as done (with what it replaced) and the index failure said beside it.
TEST_F(WorkspaceFileMutations, WriteIsDoneWhenOnlyItsReindexFails) {
  put(root_ / "a.txt", "old\n");
  WriteFileRequest request{root_, in_root("a.txt"), "a.txt", "new\n", std::string("agent"), paths::RootedPath::from_text("a.txt")};
  auto written = write_workspace_file(dir_.app_paths(), request, log_.hooks(true));
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(slurp(root_ / "a.txt"), "new\n");
  EXPECT_TRUE(written->existed);
  EXPECT_EQ(written->before_content, "old\n");
  EXPECT_EQ(written->reindex_error, "disk I/O error");
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"agent /a.txt", "reindex ws /a.txt"}));
  OrderedJson json = *written;
  EXPECT_EQ(json.dump(), R"({"diffStats":{"added":1,"removed":1},"beforeContent":"old\n","existed":true,)"
                         R"("bytesWritten":4,"reindexError":"disk I/O error"})");
  EXPECT_EQ(agent_write_change(request, *written).action, "change");
}

TEST_F(WorkspaceFileMutations, WriteRefusesTheFolderItself) {
  // A workspace folder that is itself a link is no file to replace.
  const fs::path real = base_ / "real";
  fs::create_directories(real);
  put(real / "keep.txt", "k");
  const fs::path link = base_ / "link";
  fs::create_symlink(real, link);
  WriteFileRequest request{link, paths::ConfinedPath{link, ""}, "/", "overwritten", std::string("agent"), paths::RootedPath::from_text("/")};
  auto written = write_workspace_file(dir_.app_paths(), request, log_.hooks());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), kWriteRootError);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real / "keep.txt"), "k");
  EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 3);  // ws, real, link
  EXPECT_TRUE(log_.calls.empty());
}

TEST_F(WorkspaceFileMutations, OnlyRegularFilesAreReadAndOnlyUpToTheLimit) {
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(paths::read_utf8_file(in_root("pipe")).error(), "Not a regular file: /pipe");
  EXPECT_EQ(paths::read_utf8_file(root_ / "pipe").error(), "Not a regular file: " + (root_ / "pipe").string());
  EXPECT_EQ(paths::read_utf8_file(paths::ConfinedPath{"/dev", "zero"}).error(), "Not a regular file: /zero");
  EXPECT_EQ(paths::read_utf8_file(fs::path("/dev/zero")).error(), "Not a regular file: /dev/zero");
  EXPECT_EQ(paths::read_utf8_file(in_root("")).error(), "Is a directory");
  auto reads = read_target_texts({{in_root("pipe"), "/pipe"}});
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].error, "Not a regular file: /pipe");

  // One byte over the limit; the file is sparse, so nothing large is written.
  {
    std::ofstream(root_ / "big.bin").close();
    fs::resize_file(root_ / "big.bin", paths::kMaxWholeFileReadBytes + 1);
  }
  const std::string too_large = "File is too large to read whole: /big.bin is 67108865 bytes; the limit is " +
                                std::to_string(paths::kMaxWholeFileReadBytes) + " bytes.";
  EXPECT_EQ(paths::read_utf8_file(in_root("big.bin")).error(), too_large);
  EXPECT_EQ(kMaxWholeFileReadBytes, 64u * 1024 * 1024);
  put(root_ / "four", "abcd");
  put(root_ / "five", "abcde");
  for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{
           {"four", "abcd"},
           {"five", "error: File is too large to read whole: five is 5 bytes; the limit is 4 bytes."}}) {
    const int fd = ::open((root_ / name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto text = paths::read_whole_regular_file(fd, name, 4);
    ::close(fd);
    EXPECT_EQ(text.ok() ? *text : "error: " + text.error(), expected) << name;
  }

  // Writing over a FIFO does not wait on it either: it is replaced by the file.
  WriteFileRequest request{root_, in_root("pipe"), "pipe", "text", std::nullopt, paths::RootedPath::from_text("pipe")};
  auto written = write_workspace_file(dir_.app_paths(), request, log_.hooks());
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_TRUE(written->existed);
  EXPECT_EQ(written->before_content, "");
  EXPECT_EQ(slurp(root_ / "pipe"), "text");
}

TEST_F(WorkspaceFileMutations, BaselineReadsStayBeneathTheRoot) {
  put(root_ / "a.txt", "a");
  put(base_ / "outside.txt", "secret");
  fs::create_symlink(base_ / "outside.txt", root_ / "out");
  EXPECT_EQ(paths::read_utf8_file_beneath_or_empty(root_, root_ / "a.txt"), "a");
  EXPECT_EQ(paths::read_utf8_file_beneath_or_empty(root_, root_ / "sub" / ".." / "a.txt"), "a");
  EXPECT_EQ(paths::read_utf8_file_beneath_or_empty(root_, root_ / "out"), "");
  EXPECT_EQ(paths::read_utf8_file_beneath_or_empty(root_, base_ / "outside.txt"), "");
}

// Every operation through links that stay inside and links that lead out, for both lookups.
TEST_F(WorkspaceFileMutations, OperationsFollowInsideLinksAndRefuseOutsideOnesForBothLookups) {
  put(root_ / "src/a.txt", "a");
  put(base_ / "outside/secret.txt", "secret");
  fs::create_symlink(root_ / "src", root_ / "in");
  fs::create_symlink(base_ / "outside", root_ / "out");
  const std::string escape = "Path cannot escape the workspace.";
  for (paths::BeneathLookup lookup : {BeneathLookup::Kernel, BeneathLookup::Components}) {
    SCOPED_TRACE(lookup == BeneathLookup::Kernel ? "kernel" : "components");
    auto at = [&](const fs::path& relative) { return paths::ConfinedPath{root_, relative, lookup}; };
    EXPECT_EQ(paths::read_utf8_file(at("in/a.txt")).value(), "a");
    EXPECT_EQ(paths::read_utf8_file(at("out/secret.txt")).error(), escape);
    EXPECT_EQ(list_directory(at("in")).value(), "file: a.txt");
    EXPECT_EQ(list_directory(at("out")).error(), escape);

    WriteFileRequest inside{root_, at("in/new/b.txt"), "in/new/b.txt", "b", std::nullopt, paths::RootedPath::from_text("in/new/b.txt")};
    ASSERT_TRUE(write_workspace_file(dir_.app_paths(), inside, log_.hooks()).ok());
    EXPECT_EQ(slurp(root_ / "src/new/b.txt"), "b");
    WriteFileRequest outside{root_, at("out/new.txt"), "out/new.txt", "x", std::nullopt, paths::RootedPath::from_text("out/new.txt")};
    EXPECT_EQ(write_workspace_file(dir_.app_paths(), outside, log_.hooks()).error(), escape);
    EXPECT_EQ(create_workspace_folder(root_, at("out/made"), log_.hooks()).error(), escape);

    MoveRequest into{root_, at("in/new/b.txt"), root_ / "s", root_, at("out/b.txt"), root_ / "s", "/1", "/2", paths::RootedPath::from_text("/1"), paths::RootedPath::from_text("/2")};
    EXPECT_EQ(move_workspace_path(into, log_.hooks()).error(), escape);
    MoveRequest away{root_, at("out/secret.txt"), root_ / "s", root_, at("got.txt"), root_ / "s", "/1", "/2", paths::RootedPath::from_text("/1"), paths::RootedPath::from_text("/2")};
    EXPECT_EQ(move_workspace_path(away, log_.hooks()).error(), escape);
    EXPECT_EQ(delete_workspace_path(root_, at("out/secret.txt"), paths::RootedPath::from_text("x"), root_ / "s", log_.hooks()).error(),
              escape);
    ASSERT_TRUE(delete_workspace_path(root_, at("in/new"), paths::RootedPath::from_text("in/new"), root_ / "s", log_.hooks()).ok());
    EXPECT_FALSE(fs::exists(root_ / "src/new"));

    EXPECT_EQ(slurp(base_ / "outside/secret.txt"), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(base_ / "outside"), fs::directory_iterator()), 1);
  }
}

TEST_F(WorkspaceFileMutations, CreateFolderTwice) {
  ASSERT_TRUE(create_workspace_folder(root_, in_root("a/b/c"), log_.hooks()).ok());
  ASSERT_TRUE(create_workspace_folder(root_, in_root("a/b/c"), log_.hooks()).ok());
  EXPECT_TRUE(fs::is_directory(root_ / "a/b/c"));
  ASSERT_TRUE(create_workspace_folder(root_, in_root(""), log_.hooks()).ok());  // the folder itself
  put(root_ / "file", "x");
  EXPECT_EQ(create_workspace_folder(root_, in_root("file"), log_.hooks()).error(), "File exists");
}

TEST_F(WorkspaceFileMutations, DeleteRefusesTheFolderItself) {
  put(root_ / "keep.txt", "k");
  fs::create_symlink(root_, base_ / "ws_link");
  for (const ConfinedPath& target : {in_root(""), ConfinedPath{base_ / "ws_link", ""}}) {
    auto deleted = delete_workspace_path(root_, target, paths::RootedPath::from_text("/"), root_ / "store", log_.hooks());
    ASSERT_FALSE(deleted.ok()) << target.folder;
    EXPECT_EQ(deleted.error(), kDeleteRootError);
  }
  EXPECT_TRUE(fs::exists(root_ / "keep.txt"));
  EXPECT_TRUE(log_.calls.empty());
  // A link inside the folder that points at the folder is removed as a link.
  fs::create_symlink(root_, root_ / "self");
  EXPECT_TRUE(delete_workspace_path(root_, in_root("self"), paths::RootedPath::from_text("self"), root_ / "store", log_.hooks()).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "self")));
  EXPECT_TRUE(fs::exists(root_ / "keep.txt"));
}

TEST_F(WorkspaceFileMutations, RemovesAFolderOnlyWhileItIsEmpty) {
  fs::create_directories(root_ / "made/deeper");
  put(root_ / "full/kept.txt", "k");
  put(root_ / "hidden/.keep", "");
  put(root_ / "file.txt", "f");
  fs::create_directories(base_ / "outside/empty");
  fs::create_symlink(base_ / "outside/empty", root_ / "link");
  struct Case {
    std::string path;
    bool removed;
  };
  for (const Case& c : std::vector<Case>{{"made/deeper", true}, {"made", true}, {"full", false}, {"hidden", false},
                                         {"file.txt", false}, {"gone", false}, {"link", false}}) {
    auto removed = remove_empty_workspace_folder(root_, in_root(c.path), log_.hooks());
    ASSERT_TRUE(removed.ok()) << c.path << ": " << removed.error();
    EXPECT_EQ(*removed, c.removed) << c.path;
  }
  EXPECT_FALSE(fs::exists(root_ / "made"));
  EXPECT_EQ(slurp(root_ / "full/kept.txt"), "k");
  EXPECT_TRUE(fs::exists(root_ / "hidden/.keep"));
  EXPECT_EQ(slurp(root_ / "file.txt"), "f");
  EXPECT_TRUE(fs::is_directory(base_ / "outside/empty"));
  EXPECT_EQ(remove_empty_workspace_folder(root_, in_root(""), log_.hooks()).error(), kDeleteRootError);
}

TEST_F(WorkspaceFileMutations, DeleteFilesFoldersAndLinks) {
  put(root_ / "dir/a.txt", "a");
  put(root_ / "dir/deep/b.txt", "b");
  put(base_ / "outside/keep.txt", "k");
  fs::create_symlink(base_ / "outside", root_ / "dir/out_link");

  ASSERT_TRUE(delete_workspace_path(root_, in_root("dir"), paths::RootedPath::from_text("dir"), root_ / "store", log_.hooks()).ok());
  EXPECT_FALSE(fs::exists(root_ / "dir"));
  EXPECT_TRUE(fs::exists(base_ / "outside/keep.txt"));  // the link went, not its target
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"note ws", "reindex ws /dir ignore"}));

  auto missing =
      delete_workspace_path(root_, in_root("nope.txt"), paths::RootedPath::from_text("nope.txt"), root_ / "store", log_.hooks());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");

  // A failed reindex does not undo the delete; the result tells of it.
  put(root_ / "x.txt", "x");
  auto deleted = delete_workspace_path(root_, in_root("x.txt"), paths::RootedPath::from_text("x.txt"), root_ / "store", log_.hooks(true));
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted->reindex_error, "disk I/O error");
  EXPECT_FALSE(fs::exists(root_ / "x.txt"));
  EXPECT_EQ(*to_json_text(OrderedJson(*deleted)), R"({"reindexError":"disk I/O error"})");
  EXPECT_EQ(*to_json_text(OrderedJson(PathChangeResult{})), "null");
}

TEST_F(WorkspaceFileMutations, MovesReportFailedReindexes) {
  put(root_ / "a.txt", "a");
  const MoveRequest within{root_, in_root("a.txt"), root_ / "store", root_, in_root("b.txt"),
                           root_ / "store", "/a.txt", "/b.txt", paths::RootedPath::from_text("/a.txt"), paths::RootedPath::from_text("/b.txt")};
  auto moved = move_workspace_path(within, log_.hooks(true));
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->reindex_error, "move failed");
  EXPECT_EQ(slurp(root_ / "b.txt"), "a");
  // Across two folders both sides are tried, and both failures told, the source's first.
  const fs::path other = base_ / "other";
  fs::create_directories(other);
  const MoveRequest across{root_,           in_root("b.txt"), root_ / "store",
                           other,           paths::ConfinedPath{other, "c.txt"},
                           other / "store", "/b.txt",         "/c.txt", paths::RootedPath::from_text("/b.txt"), paths::RootedPath::from_text("/c.txt")};
  log_.calls.clear();
  auto across_moved = move_workspace_path(across, log_.hooks(true));
  ASSERT_TRUE(across_moved.ok());
  EXPECT_EQ(across_moved->reindex_error, "remove failed\ndisk I/O error");
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"note ws", "note other", "remove ws /b.txt", "reindex other /c.txt"}));
  EXPECT_EQ(slurp(other / "c.txt"), "a");
  // A move whose index follows reports nothing.
  const MoveRequest rename{other, paths::ConfinedPath{other, "c.txt"}, other / "store", other,
                           paths::ConfinedPath{other, "d.txt"}, other / "store", "/c.txt", "/d.txt", paths::RootedPath::from_text("/c.txt"), paths::RootedPath::from_text("/d.txt")};
  auto clean = move_workspace_path(rename, log_.hooks());
  ASSERT_TRUE(clean.ok());
  EXPECT_EQ(*clean, PathChangeResult{});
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
  MoveRequest request{root_,           in_root("a/b.txt"), root_ / "store", root_, in_root("new/dir/b.txt"),
                      root_ / "store", "/a/b.txt",         "/new/dir/b.txt", paths::RootedPath::from_text("/a/b.txt"), paths::RootedPath::from_text("/new/dir/b.txt")};
  ASSERT_TRUE(move_workspace_path(request, log_.hooks()).ok());
  EXPECT_EQ(slurp(root_ / "new/dir/b.txt"), "b");
  EXPECT_FALSE(fs::exists(root_ / "a/b.txt"));
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"note ws", "move ws /a/b.txt /new/dir/b.txt"}));

  // Across two folders: both noted, the source store loses the path, the destination store gains it.
  const fs::path other = base_ / "other";
  fs::create_directories(other);
  log_.calls.clear();
  MoveRequest across{root_,           in_root("new"), root_ / "store", other, paths::ConfinedPath{other, "moved"},
                     other / "store", "/new",         "/moved", paths::RootedPath::from_text("/new"), paths::RootedPath::from_text("/moved")};
  ASSERT_TRUE(move_workspace_path(across, log_.hooks()).ok());
  EXPECT_EQ(slurp(other / "moved/dir/b.txt"), "b");
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"note ws", "note other", "remove ws /new", "reindex other /moved"}));
}

// Across two file systems the rename cannot happen: the tree is copied (links as links) and the
// source removed, all through descriptors.
TEST_F(WorkspaceFileMutations, MoveAcrossFileSystemsCopiesAndRemoves) {
  struct stat tmp_info {
  }, shm_info{};
  if (::stat("/dev/shm", &shm_info) != 0 || ::access("/dev/shm", W_OK) != 0 ||
      ::stat(root_.c_str(), &tmp_info) != 0 || tmp_info.st_dev == shm_info.st_dev) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  std::string pattern = "/dev/shm/quorvex-move-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path other = pattern;
  put(root_ / "tree/a.txt", "a");
  put(root_ / "tree/deep/b.txt", "b");
  fs::create_symlink("deep/b.txt", root_ / "tree/link");
  ::chmod((root_ / "tree/a.txt").c_str(), 0640);
  workspace::MoveRequest across{root_,       in_root("tree"), root_ / "s", other, ConfinedPath{other, "moved"},
                     other / "s", "/tree",         "/moved", paths::RootedPath::from_text("/tree"), paths::RootedPath::from_text("/moved")};
  auto moved = move_workspace_path(across, log_.hooks());
  EXPECT_TRUE(moved.ok()) << moved.error();
  EXPECT_FALSE(fs::exists(root_ / "tree"));
  EXPECT_EQ(slurp(other / "moved/a.txt"), "a");
  EXPECT_EQ(slurp(other / "moved/deep/b.txt"), "b");
  EXPECT_EQ(fs::read_symlink(other / "moved/link"), "deep/b.txt");
  struct stat info {};
  ASSERT_EQ(::stat((other / "moved/a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  fs::remove_all(other);
}

TEST_F(WorkspaceFileMutations, MoveRefusals) {
  put(root_ / "a.txt", "a");
  put(root_ / "b.txt", "b");
  workspace::MoveRequest onto{root_,       in_root("a.txt"), root_ / "s", root_, in_root("b.txt"),
                   root_ / "s", "/a.txt",         "/b.txt", paths::RootedPath::from_text("/a.txt"), paths::RootedPath::from_text("/b.txt")};
  auto taken = move_workspace_path(onto, log_.hooks());
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), "A file or folder already exists at /b.txt.");
  EXPECT_EQ(slurp(root_ / "a.txt"), "a");
  EXPECT_EQ(slurp(root_ / "b.txt"), "b");

  MoveRequest missing{root_,       in_root("c.txt"), root_ / "s", root_, in_root("d.txt"),
                      root_ / "s", "/c.txt",         "/d.txt", paths::RootedPath::from_text("/c.txt"), paths::RootedPath::from_text("/d.txt")};
  EXPECT_EQ(workspace::move_workspace_path(missing, log_.hooks()).error(), "Source path was not found: /c.txt");
  // A source whose folder is missing, or whose bound folder is gone, is missing too; a source below
  // a file is another fault and keeps the system's words.
  MoveRequest missing_folder{root_,       in_root("gone/c.txt"), root_ / "s", root_, in_root("d.txt"),
                             root_ / "s", "/gone/c.txt",         "/d.txt", paths::RootedPath::from_text("/gone/c.txt"), paths::RootedPath::from_text("/d.txt")};
  EXPECT_EQ(move_workspace_path(missing_folder, log_.hooks()).error(), "Source path was not found: /gone/c.txt");
  MoveRequest gone_root{base_ / "gone", ConfinedPath{base_ / "gone", "c.txt"}, root_ / "s", root_,
                        in_root("d.txt"), root_ / "s",                          "/c.txt",    "/d.txt", paths::RootedPath::from_text("/c.txt"), paths::RootedPath::from_text("/d.txt")};
  EXPECT_EQ(move_workspace_path(gone_root, log_.hooks()).error(), "Source path was not found: /c.txt");
  MoveRequest below_file{root_,       in_root("a.txt/c.txt"), root_ / "s", root_, in_root("d.txt"),
                         root_ / "s", "/a.txt/c.txt",         "/d.txt", paths::RootedPath::from_text("/a.txt/c.txt"), paths::RootedPath::from_text("/d.txt")};
  EXPECT_EQ(move_workspace_path(below_file, log_.hooks()).error(), "Not a directory");

  MoveRequest whole{root_, in_root(""), root_ / "s", root_, in_root("x"), root_ / "s", "/", "/x", paths::RootedPath::from_text("/"), paths::RootedPath::from_text("/x")};
  EXPECT_EQ(workspace::move_workspace_path(whole, log_.hooks()).error(), workspace::kMoveRootError);
  EXPECT_TRUE(log_.calls.empty());
}

TEST_F(WorkspaceFileMutations, ListingOrderKindsAndErrors) {
  fs::create_directories(root_ / "Zeta");
  fs::create_directories(root_ / "alpha");
  put(root_ / "b.txt", "");
  put(root_ / ".hidden", "");
  fs::create_symlink(root_ / "alpha", root_ / "link_to_dir");
  auto listing = workspace::list_directory(in_root(""));
  ASSERT_TRUE(listing.ok()) << listing.error();
  EXPECT_EQ(*listing, "dir: Zeta\ndir: alpha\nfile: .hidden\nfile: b.txt\nfile: link_to_dir");
  EXPECT_EQ(list_directory(in_root("alpha")).value(), "");
  EXPECT_EQ(list_directory(in_root("link_to_dir")).value(), "");  // a link that stays inside is followed
  EXPECT_EQ(list_directory(in_root("b.txt")).error(), "Not a directory");
  EXPECT_EQ(list_directory(in_root("missing")).error(), "No such file or directory");
}

}  // namespace
}  // namespace quorvex::workspace
