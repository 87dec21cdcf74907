// The application's own folders hold conversations, tool output, snapshots and keys. After a real
// run through the test host (under a umask that takes nothing away) every folder in them is mode
// 0700 and every file 0600, the stores' logs included; a data home an older version left readable
// is tightened by the next start and by the stores as they are opened.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/file_text.h"
#include "testing/host_test.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::mode_of;

Json store_lane_request(const Json& fields) { return Json{{"request", fields}}; }

class PrivateDataHomeHost : public testing::HostTest {
 protected:
  void SetUp() override { saved_umask_ = ::umask(0); }
  void TearDown() override { ::umask(saved_umask_); }

  // The application's own folders in the data home.
  std::vector<fs::path> app_folders() const {
    return {app_paths().data, app_paths().cache, app_paths().config,
            root() / "data" / std::string(kBundleIdentifier)};
  }

  // Every folder and file below the application's folders whose mode is not private, with its
  // mode ("<path> <octal>"); the shim in the configuration folder is the user's own program.
  std::vector<std::string> open_entries() const {
    std::vector<std::string> open;
    auto check = [&](const fs::path& path) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) return;  // gone meanwhile (a temporary file)
      const unsigned mode = info.st_mode & 07777;
      const bool is_shim = path == app_paths().config / "bin" / "quorvex";
      const unsigned wanted = S_ISDIR(info.st_mode) || is_shim ? 0700u : 0600u;
      if (S_ISLNK(info.st_mode) || S_ISSOCK(info.st_mode) || mode == wanted) return;
      char text[8];
      std::snprintf(text, sizeof text, "%o", mode);
      open.push_back(path.string() + " " + text);
    };
    for (const fs::path& folder : app_folders()) {
      if (!fs::exists(folder)) continue;
      check(folder);
      std::error_code error;
      for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        check(it->path());
      }
    }
    return open;
  }

  // A session that leaves something in every store: a folder opened in the window (the bindings,
  // the brain store with a thread, the recent list), a file written (the index store), a memory of
  // the workspace's brain, a policy, a snippet, a provider key, an MCP secret and a brain debug file.
  void use_every_store(testing::TestHostProcess& host, const std::string& project) {
    answer_value(host.call("vantor_desk_open_folder", store_lane_request({{"folder", project}})));
    answer_value(host.call("vantor_remember_workspace", Json{{"path", project}}));
    answer_value(host.call("vantor_write_file", Json{{"path", "src/a.ts"},
                                                     {"content", "export const a = 1;\n"},
                                                     {"source", "agent"},
                                                     {"workspaceRootPath", project}}));
    answer_value(host.call("vantor_write_file", Json{{"path", "/.WorkspaceBrain/memories/notes/today.md"},
                                                     {"content", "a memory"},
                                                     {"source", "agent"},
                                                     {"workspaceRootPath", project}}));
    answer_value(host.call("vantor_set_ai_file_policy",
                           Json{{"workspaceRootPath", project},
                                {"policy", {{"hiddenPaths", {"secret.txt"}}, {"editBlockedPaths", Json::array()}}}}));
    answer_value(host.call("vantor_stash_snippet", Json{{"input", {{"content", "a snippet"}}}}));
    answer_value(host.call("vantor_provider_key_store", Json{{"name", "openrouter"}, {"value", "sk-private"}}));
    answer_value(host.call("vantor_mcp_setup_store_secret",
                           Json{{"serverId", "srv"}, {"envKey", "TOKEN"}, {"value", "t"}}));
    answer_value(host.call("vantor_write_workspace_brain_debug_file",
                           Json{{"path", "debug/trace.json"}, {"content", "{}"}}));
  }

  // The store files the session must have left, each checked by name.
  std::vector<fs::path> store_files(const std::string& project) const {
    const fs::path brain = *paths::workspace_brain_dir(app_paths(), project);
    const fs::path brain_data = app_paths().data / "WorkspaceBrain" / paths::workspace_folder_slug(project);
    const fs::path shell_data = root() / "data" / std::string(kBundleIdentifier);
    return {brain / "workspace-history.sqlite",
            brain / "workspace-blocks.sqlite",
            brain / "debug" / "trace.json",
            brain_data / "ai-file-policy.json",
            brain_data / "memories" / "notes" / "today.md",
            app_paths().data / "ChatLanes" / "bindings.json",
            app_paths().data / "recent-workspaces.json",
            app_paths().data / "credentials" / "provider-keys.json",
            app_paths().data / "mcp-setup" / "secrets.json",
            app_paths().config / "cli.json",
            shell_data / "snippets.sqlite",
            shell_data / "desktop-install-id"};
  }

  mode_t saved_umask_ = 022;
};

TEST_F(PrivateDataHomeHost, EveryStoreFileAndFolderIsPrivateAfterARun) {
  const std::string project = project_folder("shop");
  testing::TestHostProcess& host = this->host();
  use_every_store(host, project);

  // While the stores are open their logs and shared-memory indexes are there too.
  EXPECT_EQ(open_entries(), std::vector<std::string>{});
  const fs::path history = *paths::workspace_brain_dir(app_paths(), project) / "workspace-history.sqlite";
  EXPECT_TRUE(fs::exists(history.native() + "-wal"));
  EXPECT_EQ(mode_of(history.native() + "-wal"), 0600u);
  EXPECT_EQ(mode_of(history.native() + "-shm"), 0600u);

  const testing::TestHostExit exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
  for (const fs::path& file : store_files(project)) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(mode_of(file), 0600u) << file;
  }
  for (const fs::path& folder : app_folders()) EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(open_entries(), std::vector<std::string>{});
}

TEST_F(PrivateDataHomeHost, ADataHomeLeftReadableIsTightened) {
  const std::string project = project_folder("shop");
  // What an older version left: readable folders, the bindings file and a brain store with its log.
  const fs::path brain = app_paths().cache / "WorkspaceBrain" / paths::workspace_folder_slug(project);
  const fs::path bindings = bindings_file();
  const fs::path history = brain / "workspace-history.sqlite";
  fs::create_directories(brain);
  fs::create_directories(bindings.parent_path());
  const Json bound = {{"chatId", "old"}, {"main", {{"folder", project}, {"isWritable", true}}}, {"attached", Json::array()}};
  testing::write_text(bindings, Json{{"bindings", {bound}}}.dump());
  for (const char* name : {"", "-wal", "-shm"}) testing::write_text(history.native() + name, "");
  for (const fs::path& folder : app_folders()) fs::create_directories(folder);
  for (const fs::path& folder : {app_paths().data, app_paths().cache, app_paths().config, brain.parent_path(), brain,
                                 bindings.parent_path()}) {
    ::chmod(folder.c_str(), 0755);
  }
  for (const char* name : {"", "-wal", "-shm"}) ::chmod((history.native() + name).c_str(), 0644);
  ::chmod(bindings.c_str(), 0644);

  testing::TestHostProcess& host = this->host();
  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_binding", store_lane_request({{"chatId", "old"}})))["main"]["folder"],
            project);
  answer_value(host.call("vantor_desk_open_folder", store_lane_request({{"folder", project}, {"deskChatId", "old"}})));
  for (const fs::path& folder : app_folders()) EXPECT_EQ(mode_of(folder), 0700u) << folder;
  for (const fs::path& folder : {brain.parent_path(), brain, bindings.parent_path()}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  for (const char* name : {"", "-wal", "-shm"}) EXPECT_EQ(mode_of(history.native() + name), 0600u) << name;
  EXPECT_EQ(mode_of(bindings), 0600u);
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::app
