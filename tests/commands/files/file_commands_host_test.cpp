// The workspace file commands end to end: calls sent to the test host as a page would send
// them, working in a real folder named by workspaceRootPath.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

class FileCommandsHost : public testing::HostTest {
 protected:
  // The workspace folder is bound to a chat: the page may work in it.
  void SetUp() override {
    folders_ = root() / "folders";
    root_ = folders_ / "ws";
    fs::create_directories(root_);
    answer_value(host().call("vantor_chat_lane_bind", {{"request", {{"chatId", "page"}, {"folder", root_}}}}));
  }

  Json in_root(Json args) {
    args["workspaceRootPath"] = root_.string();
    return args;
  }

  fs::path folders_;  // holds the workspace folder and nothing else
  fs::path root_;
};

TEST_F(FileCommandsHost, WriteReadListMoveAndDelete) {
  const Json written = answer_value(host().call(
      "vantor_write_file", in_root({{"path", "src/new/x.txt"}, {"content", "a\nb"}, {"source", "Agent"}})));
  EXPECT_EQ(written.dump(),
            R"({"beforeContent":"","bytesWritten":3,"diffStats":{"added":2,"removed":1},"existed":false})");
  EXPECT_EQ(slurp(root_ / "src/new/x.txt"), "a\nb");
  const auto change = host().next_event("vantor://desktop-fs-change");
  ASSERT_TRUE(change);
  EXPECT_EQ((*change)["payload"]["action"], "add");
  EXPECT_EQ((*change)["payload"]["path"], "/src/new/x.txt");
  EXPECT_EQ((*change)["payload"]["content"], "a\nb");

  EXPECT_EQ(answer_value(host().call("vantor_read_file", in_root({{"path", "/src/new/x.txt"}}))), "a\nb");
  const Json files = answer_value(host().call(
      "vantor_read_files", in_root({{"paths", {"src\\new\\x.txt", "missing.txt"}}, {"threadId", "  "}})));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["path"], "/src/new/x.txt");
  EXPECT_EQ(files[0]["content"], "a\nb");
  EXPECT_TRUE(files[0]["error"].is_null());
  EXPECT_EQ(files[1]["path"], "/missing.txt");
  EXPECT_TRUE(files[1]["content"].is_null());
  EXPECT_EQ(files[1]["error"], "No such file or directory");

  EXPECT_TRUE(answer_value(host().call("vantor_create_folder", in_root({{"path", "Docs"}}))).is_null());
  EXPECT_EQ(answer_value(host().call("vantor_list_dir", in_root({{"path", ""}}))), "dir: Docs\ndir: src");

  EXPECT_EQ(
      answer_error(host().call("vantor_move_path", in_root({{"fromPath", "src"}, {"toPath", "src/old"}}))),
      "Cannot move a path into itself.");
  EXPECT_TRUE(
      answer_value(host().call("vantor_move_path", in_root({{"fromPath", "src/new"}, {"toPath", "Docs/new"}})))
          .is_null());
  EXPECT_EQ(slurp(root_ / "Docs/new/x.txt"), "a\nb");

  EXPECT_TRUE(answer_value(host().call("vantor_delete_file", in_root({{"path", "Docs"}}))).is_null());
  EXPECT_FALSE(fs::exists(root_ / "Docs"));
  EXPECT_EQ(answer_error(host().call("vantor_delete_file", in_root({{"path", "Docs"}}))),
            "No such file or directory");
}

// A folder goes only while it is empty; one that holds anything, a hidden file included, stays.
TEST_F(FileCommandsHost, RemovesAFolderOnlyWhileItIsEmpty) {
  fs::create_directories(root_ / "made/deeper");
  fs::create_directories(root_ / "kept");
  std::ofstream(root_ / "kept/.keep") << "";
  EXPECT_EQ(answer_value(host().call("vantor_remove_empty_folder", in_root({{"path", "made"}}))), false);
  EXPECT_EQ(answer_value(host().call("vantor_remove_empty_folder", in_root({{"path", "made/deeper"}}))), true);
  EXPECT_EQ(answer_value(host().call("vantor_remove_empty_folder", in_root({{"path", "made"}}))), true);
  EXPECT_EQ(answer_value(host().call("vantor_remove_empty_folder", in_root({{"path", "kept"}}))), false);
  EXPECT_FALSE(fs::exists(root_ / "made"));
  EXPECT_TRUE(fs::exists(root_ / "kept/.keep"));
  EXPECT_EQ(answer_error(host().call("vantor_remove_empty_folder", in_root({{"path", "/"}}))),
            "Cannot delete the workspace folder itself. Name a file or folder inside it.");
}

// The file change stands when the index cannot follow it, and the answer says why.
TEST_F(FileCommandsHost, MovesAndDeletesReportAFailedReindex) {
  std::ofstream(root_ / "a.txt") << "a";
  std::ofstream(root_ / "b.txt") << "b";
  // The index store's file is a folder: every reindex of this workspace fails to open it.
  const fs::path store =
      *paths::workspace_brain_dir(app_paths(), fs::canonical(root_)) / "workspace-blocks.sqlite";
  fs::create_directories(store / "in-the-way");

  const Json moved = answer_value(
      host().call("vantor_move_path", in_root({{"fromPath", "a.txt"}, {"toPath", "sub/a.txt"}})));
  EXPECT_EQ(slurp(root_ / "sub/a.txt"), "a");
  ASSERT_TRUE(moved.is_object()) << moved.dump();
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_FALSE(moved.value("reindexError", "").empty()) << moved.dump();

  const Json deleted = answer_value(host().call("vantor_delete_file", in_root({{"path", "b.txt"}})));
  EXPECT_FALSE(fs::exists(root_ / "b.txt"));
  ASSERT_TRUE(deleted.is_object()) << deleted.dump();
  EXPECT_FALSE(deleted.value("reindexError", "").empty()) << deleted.dump();

  // With the store back in order the answers are plain again.
  fs::remove_all(store);
  EXPECT_TRUE(answer_value(host().call("vantor_delete_file", in_root({{"path", "sub"}}))).is_null());
}

// Every path is resolved before any is read; each file read then fails or succeeds on its own.
TEST_F(FileCommandsHost, ReadFilesResolvesAllThenReadsEach) {
  fs::create_directories(root_ / "docs" / "folder");
  std::ofstream(root_ / "docs" / "a.md") << "A";
  std::ofstream(root_ / "bytes.bin", std::ios::binary) << "\xFF\xFE";
  EXPECT_EQ(answer_value(host().call("vantor_read_files", in_root({{"paths", Json::array()}}))),
            Json::array());

  const Json paths = {"\\docs\\a.md", "docs/folder", "bytes.bin", "docs/a.md"};
  const Json files = answer_value(host().call("vantor_read_files", in_root({{"paths", paths}})));
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0]["path"], "/docs/a.md");
  EXPECT_EQ(files[0]["content"], "A");
  EXPECT_EQ(files[1]["path"], "/docs/folder");
  EXPECT_TRUE(files[1]["content"].is_null());
  EXPECT_FALSE(files[1].value("error", "").empty()) << files[1].dump();
  EXPECT_TRUE(files[2]["content"].is_null());
  EXPECT_EQ(files[2]["error"], "stream did not contain valid UTF-8");
  EXPECT_EQ(files[3]["content"], "A");
}

TEST_F(FileCommandsHost, TheWorkspaceFolderItselfIsNeverDeletedOrMoved) {
  std::ofstream(root_ / "keep.txt") << "k";
  for (const char* path : {"", "/", " ", ".", "./", "\\"}) {
    EXPECT_EQ(answer_error(host().call("vantor_delete_file", in_root({{"path", path}}))),
              "Cannot delete the workspace folder itself. Name a file or folder inside it.")
        << path;
  }
  EXPECT_EQ(answer_error(host().call("vantor_delete_file", in_root({{"path", root_.string()}}))),
            "Cannot delete the workspace folder itself. Name a file or folder inside it.");
  EXPECT_EQ(answer_error(host().call("vantor_move_path", in_root({{"fromPath", "/"}, {"toPath", "inside"}}))),
            "Cannot move the workspace folder itself. Name a file or folder inside it.");
  EXPECT_EQ(slurp(root_ / "keep.txt"), "k");
  EXPECT_FALSE(fs::exists(root_ / "inside"));
}

TEST_F(FileCommandsHost, AWorkspaceThatIsALinkIsNeverWrittenOver) {
  // The folder is reached through a link; writing to the folder itself would replace the link.
  const fs::path link = folders_ / "ws_link";
  fs::create_symlink(root_, link);
  std::ofstream(root_ / "keep.txt") << "k";
  auto at_link = [&](Json args) {
    args["workspaceRootPath"] = link.string();
    return args;
  };
  for (const std::string& path : {std::string(""), std::string("."), std::string("/"), std::string("./"),
                                  std::string("//")}) {
    EXPECT_EQ(answer_error(host().call("vantor_write_file", at_link({{"path", path}, {"content", "x"}}))),
              "Cannot write to the workspace folder itself. Name a file inside it.")
        << "'" << path << "'";
  }
  // The folder is taken at its real location, so the link's own path names no place inside it.
  for (const std::string& path : {link.string(), link.string() + "/"}) {
    EXPECT_EQ(answer_error(host().call("vantor_write_file", at_link({{"path", path}, {"content", "x"}}))),
              "Path cannot escape the workspace.")
        << "'" << path << "'";
  }
  // Making the folder itself is harmless.
  for (const char* path : {"", "."}) {
    EXPECT_TRUE(answer_value(host().call("vantor_create_folder", at_link({{"path", path}}))).is_null())
        << path;
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(root_));
  EXPECT_EQ(slurp(root_ / "keep.txt"), "k");
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(folders_)) beside.push_back(entry.path().filename());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"ws", "ws_link"}));
  // A file inside is written as usual.
  EXPECT_EQ(answer_value(
                host().call("vantor_write_file", at_link({{"path", "a.txt"}, {"content", "a"}})))["existed"],
            false);
  EXPECT_EQ(slurp(root_ / "a.txt"), "a");
}

TEST_F(FileCommandsHost, FifosAnswerAtOnceAndTheCommandsKeepAnswering) {
  // More FIFOs than the blocking pool has threads: none may hold a thread.
  constexpr int kFifos = 20;
  for (int i = 0; i < kFifos; ++i) {
    ASSERT_EQ(::mkfifo((root_ / ("pipe" + std::to_string(i))).c_str(), 0600), 0);
  }
  std::ofstream(root_ / "plain.txt") << "still answering";
  std::vector<Json> ids;
  for (int i = 0; i < kFifos; ++i) {
    ids.push_back(host().send_call("vantor_read_file", in_root({{"path", "pipe" + std::to_string(i)}})));
  }
  ids.push_back(host().send_call("vantor_read_files", in_root({{"paths", {"pipe0", "pipe1"}}})));
  // Sent after them all, answered all the same.
  ASSERT_EQ(answer_value(host().call("vantor_read_file", in_root({{"path", "plain.txt"}}))),
            "still answering");
  for (int i = 0; i < kFifos; ++i) {
    EXPECT_EQ(answer_error(host().next_answer(ids[i])), "Not a regular file: /pipe" + std::to_string(i));
  }
  const Json both = answer_value(host().next_answer(ids.back()));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1]["error"], "Not a regular file: /pipe1");
}

TEST_F(FileCommandsHost, DevicesAndFilesOverTheLimitAreRefused) {
  // A character device is refused, not read until memory runs out: /dev attached read-only to a chat.
  answer_value(host().call("vantor_chat_lane_bind",
                          Json{{"request", {{"chatId", "dev-reader"}, {"folder", root_.string()}}}}));
  answer_value(host().call("vantor_chat_lane_attach",
                          Json{{"request", {{"chatId", "dev-reader"}, {"folder", "/dev"}, {"isWritable", false}}}}));
  EXPECT_EQ(answer_error(host().call("vantor_read_file", Json{{"path", "/dev/zero"}, {"threadId", "dev-reader"}})),
            "Not a regular file: /zero");

  // A file over the limit is refused with its size; it is sparse, so nothing large is written.
  std::ofstream(root_ / "big.bin").close();
  fs::resize_file(root_ / "big.bin", (std::uintmax_t{64} << 20) + 1);
  EXPECT_EQ(answer_error(host().call("vantor_read_file", in_root({{"path", "big.bin"}}))),
            "File is too large to read whole: /big.bin is 67108865 bytes; the limit is 67108864 bytes.");
}

TEST_F(FileCommandsHost, ArgumentAndFolderErrors) {
  EXPECT_EQ(answer_error(host().call("vantor_read_file", Json{{"threadId", "t"}})),
            "command vantor_read_file missing required key path");
  EXPECT_EQ(answer_error(host().call("vantor_write_file", Json{{"threadId", "t"}})),
            "command vantor_write_file missing required key path");
  EXPECT_EQ(answer_error(host().call("vantor_read_file", Json{{"path", "a"}, {"threadId", "  "}})),
            "Canvas I/O requires an explicit folder path.");
  // A snake_case key is not the camelCase one.
  EXPECT_EQ(answer_error(
                host().call("vantor_read_file", Json{{"path", "a"}, {"workspace_root_path", root_.string()}})),
            "Canvas I/O requires an explicit folder path.");
  EXPECT_EQ(answer_error(host().call("vantor_read_file", Json{{"path", "a"}, {"threadId", "chat-1"}})),
            "Chat `chat-1` has no folder bind. Bind the chat before tool I/O.");
  EXPECT_EQ(answer_error(host().call("vantor_read_files", in_root({{"paths", {"a.txt", "../x"}}}))),
            "Path cannot escape the workspace.");
  EXPECT_EQ(
      answer_error(host().call("vantor_list_dir", Json{{"path", ""}, {"workspaceRootPath", "/no/such/dir"}})),
      "Canvas folder is not a directory: /no/such/dir");
  EXPECT_NE(answer_error(host().call("vantor_read_file", in_root({{"path", "a"}, {"threadId", 5}})))
                .find("invalid args `threadId` for command `vantor_read_file`: invalid type"),
            std::string::npos);
}

TEST_F(FileCommandsHost, TreeAndReviewOfTheWindow) {
  std::ofstream(root_ / "a.ts") << "x\ny\n";
  EXPECT_EQ(answer_error(host().call("vantor_build_file_tree", Json{{"folder", "  "}})),
            "Open a workspace folder before running this command.");
  EXPECT_EQ(answer_error(host().call("vantor_build_file_tree", Json{{"folder", root_.string()}})),
            "Folder is not open in this window: " + root_.string());

  const fs::path window = fs::canonical(folders_) / "window";
  fs::create_directories(window);
  std::ofstream(window / "b.ts") << "x\ny\n";
  answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", window.string()}}}}));
  const Json tree =
      answer_value(host().call("vantor_build_file_tree", Json{{"folder", " " + window.string() + " "}}));
  EXPECT_EQ(tree["rootFileCount"], 1);
  EXPECT_EQ(tree["tree"][0]["path"], "/b.ts");
  EXPECT_EQ(tree["largestFiles"][0]["lineCount"], 2);
  EXPECT_EQ(answer_value(host().call("vantor_build_file_tree", Json{{"folder", "  "}})), tree);
  EXPECT_EQ(answer_error(host().call("vantor_build_file_tree", Json{{"folder", (window / "b.ts").string()}})),
            "Folder is not a directory: " + (window / "b.ts").string());

  // Writes into a folder that is not the window's workspace leave no baseline.
  answer_value(host().call("vantor_write_file", in_root({{"path", "a.ts"}, {"content", "z"}})));
  EXPECT_EQ(answer_value(host().call("vantor_review_workspace_diffs")),
            "Workspace Diffs\nNo current workspace changes.");
  EXPECT_EQ(answer_value(host().call("vantor_review_workspace_diffs", Json{{"args", {{"path", "a.ts"}}}})),
            "Workspace Diffs\nNo current workspace changes.");
}

}  // namespace
}  // namespace quorvex::commands
