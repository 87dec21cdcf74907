// Inspecting one path against a real temporary workspace and its index store.

#include "agent/tools/shared/file_reading/file_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "agent/tools/read_files/workspace_tool_fixture.h"
#include "agent/workspace_tools/root_index.h"
#include "records/record_json.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_store.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

class FileInspection : public WorkspaceToolTest {
 protected:
  // Builds the workspace's index as it is now.
  fs::path build_index() {
    auto index = open_root_index(services(), workspace());
    EXPECT_TRUE(index.ok()) << index.error();
    return index->index_path;
  }
  // The record as its JSON, the form the tools hand on.
  Result<Json> inspect(const fs::path& index, const std::string& path) {
    auto record = read_workspace_file_record(locks(), index, path, workspace(), workspace());
    if (!record.ok()) return Err(record.error());
    return records::to_json_value(*record);
  }
  std::string error_of(const fs::path& index, const std::string& path) {
    auto record = inspect(index, path);
    return record.ok() ? "(no error) " + record->dump() : record.error();
  }
};

TEST_F(FileInspection, PathsAreConfinedToTheirRoot) {
  write(workspace() / "src" / "a.ts", "export const a = 1;\n");
  write(outside() / "secret.txt", "outside\n");
  const fs::path index = build_index();
  const std::string escape = "Path cannot escape the workspace.";
  const struct {
    std::string path;
    std::string error;  // empty: read as src/a.ts
  } cases[] = {
      {"src/../src/a.ts", escape},
      {"../" + outside().filename().string() + "/secret.txt", escape},
      {(workspace() / "src" / ".." / "src" / "a.ts").string(), ""},
      {(workspace() / ".." / outside().filename() / "secret.txt").string(), escape},
      {(outside() / "secret.txt").string(), escape},
      {"/src/a.ts", ""},
      {"\\src\\a.ts", ""},
      {"./src/a.ts", ""},
  };
  for (const auto& each : cases) {
    auto record = inspect(index, each.path);
    if (each.error.empty()) {
      ASSERT_TRUE(record.ok()) << each.path << ": " << record.error();
      EXPECT_EQ((*record)["status"], "file") << each.path;
      EXPECT_EQ((*record)["blocks"][0]["content"], "export const a = 1;") << each.path;
    } else {
      EXPECT_EQ(error_of(index, each.path), each.error) << each.path;
    }
  }
}

TEST_F(FileInspection, ALinkInsideTheRootThatLeadsOutsideIsRefused) {
  write(outside() / "secret.txt", "outside secret\n");
  write(workspace() / "inside.txt", "inside\n");
  fs::create_symlink(outside() / "secret.txt", workspace() / "leak.txt");
  fs::create_directory_symlink(outside(), workspace() / "elsewhere");
  fs::create_symlink(workspace() / "inside.txt", workspace() / "alias.txt");
  const fs::path index = build_index();

  EXPECT_EQ(error_of(index, "leak.txt"), "Path cannot escape the workspace.");
  EXPECT_EQ(error_of(index, "elsewhere/secret.txt"), "Path cannot escape the workspace.");
  EXPECT_EQ(error_of(index, (workspace() / "leak.txt").string()), "Path cannot escape the workspace.");
  // A link that stays inside is followed.
  auto alias = inspect(index, "alias.txt");
  ASSERT_TRUE(alias.ok()) << alias.error();
  EXPECT_EQ((*alias)["blocks"][0]["content"], "inside");
}

TEST_F(FileInspection, LockfilesAreAnsweredWithoutOpeningThem) {
  write(workspace() / "package-lock.json", "{}");
  write(workspace() / "yarn.lock.bak", "x\n");
  const fs::path index = build_index();
  for (const std::string path :
       {"package-lock.json", "frontend/yarn.lock", "../../elsewhere/pnpm-lock.yaml"}) {
    auto record = inspect(index, path);
    ASSERT_TRUE(record.ok()) << path << ": " << record.error();
    EXPECT_EQ((*record)["status"], "ok") << path;
    EXPECT_NE((*record)["text"].get<std::string>().find("generated artifact"), std::string::npos) << path;
  }
  auto bak = inspect(index, "yarn.lock.bak");
  ASSERT_TRUE(bak.ok());
  EXPECT_EQ((*bak)["status"], "file");
}

TEST_F(FileInspection, SizesAndBlankFilesAreReported) {
  write(workspace() / "limit.txt", std::string(workspace::kIndexReadLimitBytes, 'a'));
  write(workspace() / "over.txt", std::string(workspace::kIndexReadLimitBytes + 1, 'a'));
  write(workspace() / "empty.ts", "");
  write(workspace() / "blank.ts", "\n  \n\n");
  fs::create_directories(workspace() / "folder");
  const fs::path index = build_index();

  auto limit = inspect(index, "limit.txt");
  ASSERT_TRUE(limit.ok()) << limit.error();
  EXPECT_EQ((*limit)["status"], "file");
  EXPECT_EQ((*limit)["line_count"], 1);

  auto over = inspect(index, "over.txt");
  ASSERT_TRUE(over.ok()) << over.error();
  EXPECT_EQ((*over)["content_fingerprint"], "name:2097153");
  EXPECT_EQ((*over)["blocks"], Json::array());

  auto empty = inspect(index, "empty.ts");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ((*empty)["status"], "empty_file");
  EXPECT_EQ((*empty)["line_count"], 0);

  auto blank = inspect(index, "blank.ts");
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ((*blank)["status"], "empty_file");
  EXPECT_EQ((*blank)["line_count"], 3);

  for (const auto& [path, reason] :
       {std::pair{"folder", "directory"}, std::pair{"missing.ts", "no_such_file"},
        std::pair{"empty.ts/below", "no_such_file"}}) {
    auto miss = inspect(index, path);
    ASSERT_TRUE(miss.ok()) << path << ": " << miss.error();
    EXPECT_EQ((*miss)["status"], "miss") << path;
    EXPECT_EQ((*miss)["reason"], reason) << path;
    EXPECT_EQ((*miss)["path"], path);
  }
}

TEST_F(FileInspection, AStaleRowIsReindexedAndItsNewFingerprintShown) {
  write(workspace() / "src" / "app.ts", "export const v = 1;\n");
  const fs::path index = build_index();
  write(workspace() / "src" / "app.ts", "export const v = 2; // changed\n");
  auto record = inspect(index, "src/app.ts");
  ASSERT_TRUE(record.ok()) << record.error();
  const std::string now = workspace::compute_content_fingerprint("export const v = 2; // changed\n");
  EXPECT_EQ((*record)["content_fingerprint"], now);
  EXPECT_EQ((*record)["language"], "typescript");
  EXPECT_EQ((*record)["blocks"][0]["id"], "/src/app.ts");

  auto db = workspace::open_workspace_blocks_db(index);
  ASSERT_TRUE(db.ok());
  auto row = find_index_row(*db, workspace(), "/src/app.ts", "/src/app.ts");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->content_fingerprint, now);
}

TEST_F(FileInspection, WildcardCharactersInAPathMatchOnlyThemselves) {
  // Same content, so a row found for the wrong file would look current and be shown as it.
  write(workspace() / "src" / "abc.ts", "export const same = 1;\n");
  const fs::path index = build_index();
  write(workspace() / "a_c.ts", "export const same = 1;\n");
  write(workspace() / "100%.ts", "export const same = 1;\n");
  for (const std::string name : {"a_c.ts", "100%.ts"}) {
    auto record = inspect(index, name);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ((*record)["blocks"][0]["id"], "/" + name) << name;
  }
}

TEST_F(FileInspection, AbsolutePathsUnderTheWorkspaceAreShownRelativeToIt) {
  write(workspace() / "docs" / "guide.md", "# Guide\n");
  const fs::path index = build_index();
  auto record = inspect(index, (workspace() / "docs" / "guide.md").string());
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_EQ((*record)["path"], "/docs/guide.md");
  EXPECT_EQ((*record)["language"], "markdown");
}

}  // namespace
}  // namespace quorvex::tools
