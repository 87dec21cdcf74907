// The workspace's tree generation and the full index rebuild as a window calls them through the
// test host, and a write whose index update fails, answered as the write it is.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/host_test.h"
#include "workspace/index_test_support.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using Texts = std::vector<std::string>;

constexpr const char* kNoWorkspaceError = "Open a workspace folder before running this command.";

class IndexCommandsHost : public testing::HostTest {
 protected:
  void SetUp() override { folder_ = project_folder("ws"); }

  void open_folder() {
    answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", folder_}}}}));
  }
  std::uint64_t generation() {
    return answer_value(host().call("vantor_workspace_tree_generation")).get<std::uint64_t>();
  }
  fs::path store() {
    auto brain = paths::workspace_brain_dir(app_paths(), folder_);
    EXPECT_TRUE(brain.ok()) << brain.error();
    return *brain / "workspace-blocks.sqlite";
  }
  Texts stored_paths() {
    auto db = workspace::index_test::open_existing(store());
    return workspace::index_test::column(db, "SELECT path FROM workspace_source_files ORDER BY path");
  }
  Json write(const std::string& path, const std::string& content) {
    return answer_value(host().call(
        "vantor_write_file",
        Json{{"path", path}, {"content", content}, {"source", "agent"}, {"workspaceRootPath", folder_}}));
  }

  std::string folder_;
};

TEST_F(IndexCommandsHost, BothNeedAnOpenWorkspace) {
  EXPECT_EQ(answer_error(host().call("vantor_workspace_tree_generation")), kNoWorkspaceError);
  EXPECT_EQ(answer_error(host().call("vantor_index_workspace_blocks")), kNoWorkspaceError);
}

TEST_F(IndexCommandsHost, TheGenerationRisesWhenTheAppCreatesFilesAndFolders) {
  open_folder();
  const std::uint64_t opened = generation();
  write("src/new.ts", "a\n");
  const std::uint64_t after_write = generation();
  EXPECT_GT(after_write, opened);
  EXPECT_TRUE(answer_value(
                  host().call("vantor_create_folder", Json{{"path", "docs"}, {"workspaceRootPath", folder_}}))
                  .is_null());
  EXPECT_GT(generation(), after_write);
}

TEST_F(IndexCommandsHost, RebuildingTheIndexReportsProgressForEveryFile) {
  workspace::index_test::put(fs::path(folder_) / "a.ts", "a\n");
  workspace::index_test::put(fs::path(folder_) / "lib/b.ts", "b\n");
  workspace::index_test::put(fs::path(folder_) / "lib/c.ts", "c\n");
  workspace::index_test::put(fs::path(folder_) / "node_modules/x/index.js", "x\n");
  open_folder();
  EXPECT_TRUE(answer_value(host().call("vantor_index_workspace_blocks")).is_null());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  for (const Json& line : host().events()) {
    if (line["event"] != "vantor://workspace-index-progress") continue;
    EXPECT_EQ(line["target"], "main");
    progress.emplace_back(line["payload"]["current"].get<std::uint64_t>(),
                          line["payload"]["total"].get<std::uint64_t>());
  }
  EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/lib/b.ts", "/lib/c.ts"}));
}

// The file is on disk before the index is told; an index that cannot take it in leaves the write
// done, answered with what the file held before, and says the index failure beside it.
TEST_F(IndexCommandsHost, AWriteWhoseReindexFailsIsStillAnsweredAsDone) {
  open_folder();
  std::ofstream(fs::path(folder_) / "a.ts") << "old\n";
  fs::create_directories(store());  // a folder where the store should be: the index cannot open it
  const Json written = write("a.ts", "new\n");
  EXPECT_EQ(written["beforeContent"], "old\n");
  EXPECT_EQ(written["existed"], true);
  EXPECT_EQ(written["bytesWritten"], 4);
  ASSERT_TRUE(written.contains("reindexError"));
  EXPECT_FALSE(written["reindexError"].get<std::string>().empty());
  const auto change = host().next_event("vantor://desktop-fs-change");
  ASSERT_TRUE(change);
  EXPECT_EQ((*change)["payload"]["source"], "bot");
  EXPECT_EQ((*change)["payload"]["beforeContent"], "old\n");
  std::ifstream in(fs::path(folder_) / "a.ts");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new\n");
}

}  // namespace
}  // namespace quorvex::commands
