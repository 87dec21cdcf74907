// The remote file commands on real folders: writes with their receipt, reads of one or many
// files, deletes, listings, and the folder rules: only folders open in a window or bound to a
// chat, never a path that leaves them (by "..", by a host path or through a link).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gateway/remote/file_remote_commands.h"
#include "gateway/remote/remote_sync_fixture.h"
#include "paths/descriptor_file_ops.h"
#include "paths/workspace_root.h"
#include "testing/file_text.h"
#include "workspace/ai_file_policy.h"
#include "workspace/file_mutations.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::gateway::remote {
namespace {
namespace fs = std::filesystem;
using testing::read_text;

void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class RemoteSyncFilesTest : public RemoteSyncTest {
 protected:
  void SetUp() override {
    root_ = project("app");
    open_in_window("main", root_);
  }
  // The command on the project open in "main", named by its folder.
  GatewayCommandResult on_project(Json payload) {
    payload["workspaceRootPath"] = root_.string();
    return dispatch(payload);
  }
  fs::path root_;
};

TEST_F(RemoteSyncFilesTest, AWriteAnswersItsReceipt) {
  GatewayCommandResult created = on_project({{"type", "file_put"}, {"path", "src/new.txt"}});
  ASSERT_EQ(created.type, "done") << created.text;
  EXPECT_EQ(created.text, "file written");
  EXPECT_EQ(created.extra, (Json{{"diffStats", {{"added", 0}, {"removed", 0}}},
                                 {"beforeContent", ""},
                                 {"existed", false},
                                 {"bytesWritten", 0}}));
  EXPECT_EQ(read_text(root_ / "src/new.txt"), "");

  put(root_ / "notes.md", "one\ntwo\n");
  GatewayCommandResult replaced =
      on_project({{"type", "file_put"}, {"path", "/notes.md"}, {"content", "one\nTWO\nthree\n"}});
  ASSERT_EQ(replaced.type, "done") << replaced.text;
  EXPECT_EQ(replaced.extra["existed"], true);
  EXPECT_EQ(replaced.extra["beforeContent"], "one\ntwo\n");
  EXPECT_EQ(replaced.extra["bytesWritten"], 14);
  // Lines compared position by position, the empty text after the last line break included.
  EXPECT_EQ(replaced.extra["diffStats"], (Json{{"added", 3}, {"removed", 2}}));
  EXPECT_EQ(read_text(root_ / "notes.md"), "one\nTWO\nthree\n");
}

TEST_F(RemoteSyncFilesTest, PathsAndFoldersOutsideTheOpenFoldersAreRefused) {
  const fs::path elsewhere = outside("secret");
  put(elsewhere / "key.txt", "hidden");
  fs::create_symlink(elsewhere, root_ / "link-out");
  fs::create_symlink(elsewhere / "key.txt", root_ / "file-link-out");
  const fs::path unopened = project("unopened");

  struct Case {
    const char* name;
    Json payload;
  };
  const std::vector<Case> cases = {
      {"parent steps", {{"path", "../elsewhere.txt"}}},
      {"deep parent steps", {{"path", "src/../../../elsewhere.txt"}}},
      {"host path outside", {{"path", (elsewhere / "key.txt").string()}}},
      {"through a folder link", {{"path", "link-out/key.txt"}}},
      {"through a file link", {{"path", "file-link-out"}}},
      {"home folder", {{"path", "~/key.txt"}}},
      {"folder never opened", {{"path", "a.txt"}, {"workspaceRootPath", unopened.string()}}},
      {"filesystem root as folder", {{"path", "etc/passwd"}, {"workspaceRootPath", "/"}}},
      {"folder outside as folder", {{"path", "key.txt"}, {"workspaceRootPath", elsewhere.string()}}},
      {"folder link out as folder", {{"path", "key.txt"}, {"workspaceRootPath", (root_ / "link-out").string()}}},
      {"no folder at all", {{"path", "a.txt"}, {"workspaceRootPath", nullptr}}},
      {"chat that is not bound", {{"path", "a.txt"}, {"threadId", "no-such-chat"}}},
  };
  for (const auto& c : cases) {
    for (const char* type : {"file_put", "read_files", "delete_file", "list_dir"}) {
      SCOPED_TRACE(std::string(c.name) + " / " + type);
      Json payload = c.payload;
      payload["type"] = type;
      payload["content"] = "overwritten";
      if (!payload.contains("workspaceRootPath")) payload["workspaceRootPath"] = root_.string();
      if (payload["workspaceRootPath"].is_null()) payload.erase("workspaceRootPath");
      const GatewayCommandResult answer = dispatch(payload);
      EXPECT_EQ(answer.type, "error") << answer.text;
      EXPECT_FALSE(answer.text.empty());
      EXPECT_EQ(answer.text.find("hidden"), std::string::npos);
    }
  }
  EXPECT_EQ(read_text(elsewhere / "key.txt"), "hidden");
  EXPECT_FALSE(fs::exists(root_.parent_path() / "elsewhere.txt"));
  EXPECT_FALSE(fs::exists(unopened / "a.txt"));
  EXPECT_TRUE(fs::is_symlink(root_ / "link-out"));
  const GatewayCommandResult unopened_answer =
      dispatch({{"type", "read_files"}, {"path", "a.txt"}, {"workspaceRootPath", unopened.string()}});
  EXPECT_EQ(unopened_answer.text, std::string(workspace::kCanvasFolderNotOpen) + unopened.string());

  // A system folder nobody opened: a read says it is not open, a write that it cannot be written.
  const struct {
    const char* type;
    std::string text;
  } system_cases[] = {
      {"read_files", std::string(workspace::kCanvasFolderNotOpen) + "/etc"},
      {"list_dir", std::string(workspace::kCanvasFolderNotOpen) + "/etc"},
      {"file_put", std::string(paths::kSystemFolderNotWritable)},
      {"delete_file", std::string(paths::kSystemFolderNotWritable)},
  };
  for (const auto& c : system_cases) {
    const GatewayCommandResult answer =
        dispatch({{"type", c.type}, {"path", "hostname"}, {"content", "x"}, {"workspaceRootPath", "/etc"}});
    EXPECT_EQ(answer.type, "error") << c.type;
    EXPECT_EQ(answer.text, c.text) << c.type;
  }
}

// A hard link inside the project is another name of a file the path checks would refuse: a file
// outside every open folder, a file the AI file policy hides, the application's key store. None is
// read by its other name, alone or in a list; a plain file beside them still is.
TEST_F(RemoteSyncFilesTest, AHardLinkToAFileTheChecksRefuseIsNotRead) {
  const fs::path elsewhere = outside("linked");
  put(elsewhere / "id_ed25519", "outside-secret");
  put(root_ / ".env", "hidden-secret");
  const ports::AppPaths& own = app().state().get<ports::AppPaths>();
  put(own.data / "credentials" / "provider-keys.json", "stored-key-secret");
  workspace::AiFilePolicy policy;
  policy.hidden_paths = {"/.env"};
  ASSERT_TRUE(workspace::save_ai_file_policy(own, root_.string(), policy).ok());
  put(root_ / "plain.txt", "plain");
  const std::vector<std::pair<std::string, fs::path>> links = {
      {"outside.txt", elsewhere / "id_ed25519"},
      {"env-copy.txt", root_ / ".env"},
      {"keys.json", own.data / "credentials" / "provider-keys.json"},
  };
  for (const auto& [name, target] : links) fs::create_hard_link(target, root_ / name);

  for (const auto& [name, target] : links) {
    SCOPED_TRACE(name);
    const GatewayCommandResult one = on_project({{"type", "read_files"}, {"path", name}});
    EXPECT_EQ(one.type, "error") << one.text;
    EXPECT_EQ(one.text.find("secret"), std::string::npos) << one.text;
    EXPECT_NE(one.text.find("has other hard links"), std::string::npos) << one.text;
    const GatewayCommandResult listed = on_project({{"type", "read_files"}, {"paths", {"plain.txt", name}}});
    ASSERT_EQ(listed.type, "done") << listed.text;
    EXPECT_EQ(listed.text.find("secret"), std::string::npos) << listed.text;
    EXPECT_EQ(listed.extra["files"][0], (Json{{"path", "plain.txt"}, {"content", "plain"}}));
    EXPECT_TRUE(listed.extra["files"][1].contains("error")) << listed.text;
  }
  EXPECT_EQ(read_text(elsewhere / "id_ed25519"), "outside-secret");
}

// The folder's AI file policy holds for a remote party as for the agent's tools: a file the user hid
// is neither read (alone or in a list) nor written nor removed, a file blocked from AI edits is read
// but neither written nor removed, each refusal in the desktop's words; the files stay as they were.
TEST_F(RemoteSyncFilesTest, TheFilePolicyHoldsForReadsWritesAndRemovals) {
  put(root_ / ".env", "token=secret\n");
  put(root_ / "rates.py", "RATE = 3\n");
  put(root_ / "plain.txt", "plain");
  const ports::AppPaths& own = app().state().get<ports::AppPaths>();
  workspace::AiFilePolicy policy;
  policy.hidden_paths = {"/.env"};
  policy.edit_blocked_paths = {"/rates.py"};
  ASSERT_TRUE(workspace::save_ai_file_policy(own, root_.string(), policy).ok());
  const std::string hidden(workspace::kPolicyHiddenText);
  const std::string blocked(workspace::kPolicyEditBlockedText);

  for (const std::string path : {".env", "/.env", "./.env"}) {
    SCOPED_TRACE(path);
    const GatewayCommandResult one = on_project({{"type", "read_files"}, {"path", path}});
    EXPECT_EQ(one.type, "error") << one.text;
    EXPECT_NE(one.text.find(hidden), std::string::npos) << one.text;
    EXPECT_EQ(one.text.find("secret"), std::string::npos) << one.text;
    EXPECT_EQ(one.extra.dump().find("secret"), std::string::npos);
    const GatewayCommandResult listed = on_project({{"type", "read_files"}, {"paths", {"plain.txt", path}}});
    ASSERT_EQ(listed.type, "done") << listed.text;
    EXPECT_EQ(listed.extra.dump().find("secret"), std::string::npos) << listed.extra.dump();
    EXPECT_EQ(listed.extra["files"][0], (Json{{"path", "plain.txt"}, {"content", "plain"}}));
    EXPECT_NE(listed.extra["files"][1].value("error", std::string()).find(hidden), std::string::npos) << listed.extra.dump();
  }
  const GatewayCommandResult blocked_read = on_project({{"type", "read_files"}, {"path", "rates.py"}});
  ASSERT_EQ(blocked_read.type, "done") << blocked_read.text;

  const std::vector<std::pair<std::string, std::string>> refusals = {{".env", hidden}, {"rates.py", blocked}};
  for (const auto& [path, reason] : refusals) {
    SCOPED_TRACE(path);
    const GatewayCommandResult written = on_project({{"type", "file_put"}, {"path", path}, {"content", "changed\n"}});
    EXPECT_EQ(written.type, "error") << written.text;
    EXPECT_NE(written.text.find(reason), std::string::npos) << written.text;
    const GatewayCommandResult removed = on_project({{"type", "delete_file"}, {"path", path}});
    EXPECT_EQ(removed.type, "error") << removed.text;
    EXPECT_NE(removed.text.find(reason), std::string::npos) << removed.text;
    // Asked before anyone approves the change: the same refusal, in the same words, and nothing written.
    const GatewayCommandResult checked = on_project({{"type", "file_change_check"}, {"path", path}});
    ASSERT_EQ(checked.type, "done") << checked.text;
    EXPECT_EQ(checked.extra.value("refusal", std::string()), path + ": " + reason) << checked.extra.dump();
  }
  for (const std::string path : {"plain.txt", "new/file.txt"}) {
    SCOPED_TRACE(path);
    const GatewayCommandResult checked = on_project({{"type", "file_change_check"}, {"path", path}});
    ASSERT_EQ(checked.type, "done") << checked.text;
    EXPECT_EQ(checked.extra, (Json{{"path", path}, {"refusal", nullptr}}));
  }
  EXPECT_FALSE(fs::exists(root_ / "new"));
  const GatewayCommandResult outside = on_project({{"type", "file_change_check"}, {"path", "../elsewhere.txt"}});
  ASSERT_EQ(outside.type, "done") << outside.text;
  EXPECT_FALSE(outside.extra["refusal"].is_null()) << outside.extra.dump();
  EXPECT_EQ(read_text(root_ / ".env"), "token=secret\n");
  EXPECT_EQ(read_text(root_ / "rates.py"), "RATE = 3\n");
  const GatewayCommandResult allowed = on_project({{"type", "file_put"}, {"path", "plain.txt"}, {"content", "changed"}});
  EXPECT_EQ(allowed.type, "done") << allowed.text;
  EXPECT_EQ(read_text(root_ / "plain.txt"), "changed");
}

TEST_F(RemoteSyncFilesTest, AChatWorksInItsBoundFolderAndAFolderInsideAnOpenOne) {
  const fs::path chat_folder = project("chat-only");
  bind_chat("chat-1", chat_folder);
  GatewayCommandResult written =
      dispatch({{"type", "file_put"}, {"threadId", "chat-1"}, {"path", "a.txt"}, {"content", "chat"}});
  ASSERT_EQ(written.type, "done") << written.text;
  EXPECT_EQ(read_text(chat_folder / "a.txt"), "chat");
  // A chat named by its id wins over the folder, and a folder inside an open one is open too.
  fs::create_directories(root_ / "sub");
  GatewayCommandResult inside =
      dispatch({{"type", "file_put"}, {"workspaceRootPath", (root_ / "sub").string()}, {"path", "b.txt"}});
  ASSERT_EQ(inside.type, "done") << inside.text;
  EXPECT_TRUE(fs::exists(root_ / "sub" / "b.txt"));
  // The chat's folder is open because the chat is bound to it.
  GatewayCommandResult by_folder =
      dispatch({{"type", "read_files"}, {"workspaceRootPath", chat_folder.string()}, {"path", "a.txt"}});
  EXPECT_EQ(by_folder.type, "done");
  EXPECT_EQ(by_folder.text, "chat");
}

TEST_F(RemoteSyncFilesTest, ReadsOneFileAsTextAndManyAsAList) {
  put(root_ / "a.txt", "alpha");
  put(root_ / "dir/b.txt", "beta");
  GatewayCommandResult one = on_project({{"type", "read_files"}, {"path", "a.txt"}, {"paths", {"dir/b.txt"}}});
  EXPECT_EQ(one.type, "done");
  EXPECT_EQ(one.text, "alpha");
  EXPECT_TRUE(one.extra.is_null());

  GatewayCommandResult listed = on_project({{"type", "read_files"}, {"paths", {"\\dir\\b.txt"}}});
  ASSERT_EQ(listed.type, "done") << listed.text;
  const Json files = {{"files", {{{"path", "dir/b.txt"}, {"content", "beta"}}}}};
  EXPECT_EQ(listed.extra, files);
  EXPECT_EQ(listed.text, files.dump());

  GatewayCommandResult mixed = on_project({{"type", "read_files"}, {"paths", {"/a.txt", 4, "missing.txt"}}});
  ASSERT_EQ(mixed.type, "done") << mixed.text;
  ASSERT_EQ(mixed.extra["files"].size(), 2u);
  EXPECT_EQ(mixed.extra["files"][0], (Json{{"path", "a.txt"}, {"content", "alpha"}}));
  EXPECT_EQ(mixed.extra["files"][1]["path"], "missing.txt");
  EXPECT_TRUE(mixed.extra["files"][1].contains("error"));

  EXPECT_EQ(on_project({{"type", "read_files"}, {"paths", {1, 2}}}).text, "path or paths are required");
  EXPECT_EQ(on_project({{"type", "read_files"}}).text, "path or paths are required");
  EXPECT_EQ(on_project({{"type", "read_files"}, {"path", "missing.txt"}}).type, "error");
  // One path that cannot be resolved stops the whole read.
  GatewayCommandResult refused = on_project({{"type", "read_files"}, {"paths", {"a.txt", "../x"}}});
  EXPECT_EQ(refused.type, "error");
}

TEST_F(RemoteSyncFilesTest, LargeFilesAreWrittenAndReadWholeUpToTheReadLimit) {
  std::string large(6 << 20, 'x');
  for (std::size_t i = 0; i < large.size(); i += 80) large[i] = '\n';
  GatewayCommandResult written = on_project({{"type", "file_put"}, {"path", "big.txt"}, {"content", large}});
  ASSERT_EQ(written.type, "done") << written.text;
  EXPECT_EQ(written.extra["bytesWritten"], large.size());
  GatewayCommandResult read = on_project({{"type", "read_files"}, {"path", "big.txt"}});
  ASSERT_EQ(read.type, "done");
  EXPECT_EQ(read.text.size(), large.size());
  EXPECT_EQ(read.text, large);

  // A file beyond the limit is refused, not read (a sparse file: no disk is used for it).
  { std::ofstream(root_ / "huge.log"); }
  fs::resize_file(root_ / "huge.log", paths::kMaxWholeFileReadBytes + 1);
  GatewayCommandResult huge = on_project({{"type", "read_files"}, {"path", "huge.log"}});
  EXPECT_EQ(huge.type, "error");
  GatewayCommandResult in_list = on_project({{"type", "read_files"}, {"paths", {"huge.log"}}});
  ASSERT_EQ(in_list.type, "done");
  EXPECT_TRUE(in_list.extra["files"][0].contains("error"));
  EXPECT_FALSE(in_list.extra["files"][0].contains("content"));
}

TEST_F(RemoteSyncFilesTest, DeletesFilesAndFoldersButNeverTheProjectItself) {
  put(root_ / "keep.txt", "k");
  for (const char* path : {"", "/", "//", ".", "./", root_.c_str()}) {
    SCOPED_TRACE(path);
    GatewayCommandResult answer = on_project({{"type", "delete_file"}, {"path", path}});
    EXPECT_EQ(answer.type, "error");
    EXPECT_EQ(answer.text, workspace::kDeleteRootError);
  }
  EXPECT_EQ(read_text(root_ / "keep.txt"), "k");
  EXPECT_EQ(on_project({{"type", "delete_file"}}).text, "path is required");

  put(root_ / "one.txt", "1");
  GatewayCommandResult file = on_project({{"type", "delete_file"}, {"path", "one.txt"}});
  EXPECT_EQ(file.type, "done");
  EXPECT_EQ(file.text, "deleted");
  EXPECT_TRUE(file.extra.is_null());
  EXPECT_FALSE(fs::exists(root_ / "one.txt"));

  put(root_ / "build/a.o", "a");
  put(root_ / "build/obj/b.o", "b");
  const fs::path elsewhere = outside("kept");
  put(elsewhere / "precious.txt", "p");
  fs::create_symlink(elsewhere, root_ / "build/link");
  GatewayCommandResult folder = on_project({{"type", "delete_file"}, {"path", "build"}});
  ASSERT_EQ(folder.type, "done") << folder.text;
  EXPECT_EQ(folder.text, "deleted folder /build (4 entries)");
  std::vector<std::string> removed = folder.extra["removed"].get<std::vector<std::string>>();
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"/build/a.o", "/build/link", "/build/obj", "/build/obj/b.o"}));
  EXPECT_EQ(folder.extra["removedCount"], 4);
  EXPECT_FALSE(fs::exists(root_ / "build"));
  EXPECT_EQ(read_text(elsewhere / "precious.txt"), "p");

  EXPECT_EQ(on_project({{"type", "delete_file"}, {"path", "gone.txt"}}).type, "error");
}

TEST_F(RemoteSyncFilesTest, AFolderDeleteNamesAtMostSoManyPaths) {
  for (std::size_t i = 0; i < kMaxRemovedPathsNamed + 5; ++i) put(root_ / "many" / std::to_string(i), "");
  GatewayCommandResult answer = on_project({{"type", "delete_file"}, {"path", "many/"}});
  ASSERT_EQ(answer.type, "done") << answer.text;
  EXPECT_EQ(answer.extra["removed"].size(), kMaxRemovedPathsNamed);
  EXPECT_EQ(answer.extra["removedCount"], kMaxRemovedPathsNamed + 5);
  EXPECT_FALSE(fs::exists(root_ / "many"));
}

TEST_F(RemoteSyncFilesTest, ListsOneLevelWithFoldersFirstAndEveryFileOfTheTree) {
  put(root_ / "b.txt", "");
  put(root_ / "a/inner.txt", "");
  fs::create_directories(root_ / "z-empty");
  fs::create_directory_symlink(root_ / "a", root_ / "c-link");
  GatewayCommandResult top = on_project({{"type", "list_dir"}});
  ASSERT_EQ(top.type, "done") << top.text;
  EXPECT_EQ(top.text, "dir: a\ndir: z-empty\nfile: b.txt\nfile: c-link");
  EXPECT_EQ(on_project({{"type", "list_directories"}, {"path", "a"}}).text, "file: inner.txt");
  GatewayCommandResult empty = on_project({{"type", "list_dir"}, {"path", "z-empty"}});
  EXPECT_EQ(empty.type, "done");
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(on_project({{"type", "list_dir"}, {"path", "b.txt"}}).type, "error");

  GatewayCommandResult files = on_project({{"type", "list_files"}});
  ASSERT_EQ(files.type, "done") << files.text;
  std::vector<std::string> paths;
  for (const Json& entry : files.extra["files"]) {
    EXPECT_EQ(entry["type"], "file");
    paths.push_back(entry["path"].get<std::string>());
  }
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/a/inner.txt"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/b.txt"), paths.end());
  EXPECT_EQ(files.text, files.extra["files"].dump());
  EXPECT_EQ(dispatch({{"type", "list_files"}}).text, workspace::kCanvasFolderRequired);
}

// The whole tree as the desktop shows it: its folders too, even one without files, and nothing its
// ignore rules leave out (the folder's .gitignore, a nested one, and the names never shown).
TEST_F(RemoteSyncFilesTest, ListsTheTreeTheDesktopShowsWithItsFoldersAndWithoutWhatItIgnores) {
  put(root_ / ".gitignore", "scratch/\n*.log\n");
  put(root_ / "src/main.py", "");
  put(root_ / "src/__pycache__/main.cpython-311.pyc", "");
  put(root_ / "src/debug.log", "");
  put(root_ / "src/vendored/.gitignore", "generated/\n");
  put(root_ / "src/vendored/generated/x.py", "");
  put(root_ / "src/vendored/kept.py", "");
  put(root_ / "scratch/notes.txt", "");
  fs::create_directories(root_ / "docs/empty");
  GatewayCommandResult answer = on_project({{"type", "list_files"}});
  ASSERT_EQ(answer.type, "done") << answer.text;
  std::vector<std::string> files;
  for (const Json& entry : answer.extra["files"]) files.push_back(entry["path"].get<std::string>());
  std::vector<std::string> folders;
  for (const Json& entry : answer.extra["folders"]) {
    EXPECT_EQ(entry["type"], "directory");
    folders.push_back(entry["path"].get<std::string>());
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"/docs", "/docs/empty", "/src", "/src/vendored"}));
  EXPECT_EQ(std::count(files.begin(), files.end(), "/src/main.py"), 1);
  EXPECT_EQ(std::count(files.begin(), files.end(), "/src/vendored/kept.py"), 1);
  for (const std::string& file : files) {
    EXPECT_EQ(file.find("__pycache__"), std::string::npos) << file;
    EXPECT_EQ(file.find("scratch"), std::string::npos) << file;
    EXPECT_EQ(file.find("generated"), std::string::npos) << file;
    EXPECT_EQ(file.find(".log"), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace quorvex::gateway::remote
