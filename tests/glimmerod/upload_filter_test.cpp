// What the upload to the analysis service keeps: never hidden files or
// folders, key or credential files, ignored paths, or the analysis' own files.

#include "glimmerod/upload_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::glimmerod {
namespace {
namespace fs = std::filesystem;

void put_filtered(const fs::path& file, const std::string& bytes = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

struct FilterCase {
  const char* path;
  bool is_folder;
  bool kept;
};

TEST(GlimmerodUploadFilter, KeepsOnlyVisibleUnignoredNonSecretPaths) {
  quorvex::testing::TempDir dir;
  put_filtered(dir.path() / ".gitignore", "*.log\nbuild-out/\n");
  const workspace::WorkspaceIgnore ignore = workspace::load_workspace_ignore(dir.path());
  const std::vector<FilterCase> cases = {
      {"", true, true},
      {"/", true, true},
      {"src/main.cpp", false, true},
      {"/src/main.cpp", false, true},
      {"_glimmerod_blueprints.md", false, true},
      {"docs/keys.md", false, true},
      {"keynote.txt", false, true},
      {"src/monkey", false, true},
      // hidden files and folders, .env files among them
      {".env", false, false},
      {".env.local", false, false},
      {"app/.env.production", false, false},
      {".github", true, false},
      {".github/workflows/ci.yml", false, false},
      {".git", true, false},
      {".git/config", false, false},
      {"sub/.git", true, false},
      {"src/.secret/notes.md", false, false},
      {".vantor-glimmerod-upload.zip", false, false},
      {"sub/.vantor-glimmerod-blueprints.zip", false, false},
      // key and credential files
      {"certs/server.pem", false, false},
      {"certs/server.KEY", false, false},
      {"store.p12", false, false},
      {"store.pfx", false, false},
      {"android/release.jks", false, false},
      {"home/id_rsa", false, false},
      {"home/id_ed25519.pub", false, false},
      {"config/credentials.json", false, false},
      {"client_secret_123.apps.json", false, false},
      {"service-account-prod.json", false, false},
      {"backup/passwords.kdbx", false, false},
      {"certs/server.pem", true, true},  // only files are judged by their name
      // the workspace's own ignore rules and the built-in names
      {"debug.log", false, false},
      {"build-out", true, false},
      {"build-out/a.txt", false, false},
      {"build-out", false, true},  // a file named like an ignored folder
      {"web/node_modules", true, false},
      {"app/target", true, false},
      {"a/.DS_Store", false, false},
      // the analysis' own deposit
      {"_glimmerod_blueprints", true, false},
      {"_glimmerod_blueprints/OVERVIEW.md", false, false},
      {"glimmerod-blueprint.md", false, false},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(keeps_upload_path(ignore, c.path, c.is_folder), c.kept)
        << c.path << (c.is_folder ? " (folder)" : " (file)");
  }
}

std::vector<std::string> walked(const fs::path& root) {
  std::vector<std::string> paths;
  Status status = walk_upload_tree(root, {}, [&](const UploadWalkEntry& entry) -> Status {
    paths.push_back(entry.relative + (entry.is_regular_file ? "" : " (not a file)"));
    return {};
  });
  EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error());
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(GlimmerodUploadFilter, WalkSkipsRefusedFoldersWholeAndHonoursNestedIgnoreFiles) {
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path();
  put_filtered(root / "README.md");
  put_filtered(root / ".env");
  put_filtered(root / ".github/workflows/ci.yml");
  put_filtered(root / ".git/config");
  put_filtered(root / "web/node_modules/react/index.js");
  put_filtered(root / "web/src/app.ts");
  put_filtered(root / "web/.gitignore", "generated/\n*.snap\n");
  put_filtered(root / "web/generated/api.ts");
  put_filtered(root / "web/src/view.snap");
  put_filtered(root / "other/view.snap");  // the nested rules apply only below their folder
  put_filtered(root / "keys/deploy.pem");
  put_filtered(root / "_glimmerod_blueprints/OVERVIEW.md");
  fs::create_symlink(root / "README.md", root / "link-to-readme.md");
  fs::create_symlink(root / "web", root / "link-to-web");
  EXPECT_EQ(walked(root),
            (std::vector<std::string>{"README.md", "keys (not a file)", "link-to-readme.md (not a file)",
                                      "link-to-web (not a file)", "other (not a file)", "other/view.snap",
                                      "web (not a file)", "web/src (not a file)", "web/src/app.ts"}));
}

// Names are handed on as relative paths in UTF-8 with "/" for "\", and a
// folder so named keeps its own ignore rules for what is below it.
TEST(GlimmerodUploadFilter, WalkRepairsNamesAndKeepsTheirFoldersRules) {
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path();
  put_filtered(root / "caf\xe9.txt");
  put_filtered(root / "a\\b/.gitignore", "*.log\n");
  put_filtered(root / "a\\b/debug.log");
  put_filtered(root / "a\\b/main.ts");
  put_filtered(root / "a\\b/.env");
  EXPECT_EQ(walked(root), (std::vector<std::string>{"a/b (not a file)", "a/b/main.ts", "caf\uFFFD.txt"}));
}

TEST(GlimmerodUploadFilter, WalkErrorsAndVisitorErrorsEndTheWalk) {
  quorvex::testing::TempDir dir;
  put_filtered(dir.path() / "a.txt");
  Status refused = walk_upload_tree(dir.path(), {}, [](const UploadWalkEntry&) -> Status { return Err("stop"); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "stop");
  Status missing =
      walk_upload_tree(dir.path() / "missing", {}, [](const UploadWalkEntry&) -> Status { return {}; });
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "glimmerod.analyze: walk: No such file or directory");
}

}  // namespace
}  // namespace quorvex::glimmerod
