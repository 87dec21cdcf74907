// Reindexing and removing one path: files, folders, vanished and ignored paths,
// and prefixes that must be taken literally.

#include "workspace/index_reindex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_build.h"
#include "workspace/index_paths.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;
using Texts = std::vector<std::string>;

class IndexReindexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    fs::create_directories(root_);
    store_ = dir_.path() / "brain" / "workspace-blocks.sqlite";
  }

  std::optional<std::string> reindex(const std::string& path, bool skip_ignore = false) {
    auto result = reindex_workspace_path(root_, store_, path, skip_ignore);
    EXPECT_TRUE(result.ok()) << path << ": " << result.error();
    return result.ok() ? *result : std::nullopt;
  }

  Texts stored_paths() {
    auto db = open_existing(store_);
    return column(db, "SELECT path FROM workspace_source_files ORDER BY path");
  }

  void build() { ASSERT_TRUE(ensure_workspace_index(root_, store_).ok()); }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  fs::path store_;
};

// The document frequency of every token is the number of files holding it, whether the full build
// counted them at its end or one-path reindexes kept them file by file.
TEST_F(IndexReindexTest, DocumentFrequenciesStayTheCountOfFilesHoldingEachToken) {
  auto frequencies_agree = [&] {
    auto db = open_existing(store_);
    const Texts stored = column(db, "SELECT token || '=' || df FROM workspace_token_df ORDER BY token");
    const Texts counted = column(
        db, "SELECT token || '=' || COUNT(*) FROM workspace_file_tokens GROUP BY token ORDER BY token");
    EXPECT_FALSE(counted.empty());
    return stored == counted;
  };
  put(root_ / "a.ts", "export function alphaRoute() { return sharedHelper(); }\n");
  put(root_ / "b.ts", "export function betaRoute() { return sharedHelper(); }\n");
  put(root_ / "c.py", "def gamma_route():\n    return shared_helper()\n");
  build();
  EXPECT_TRUE(frequencies_agree());

  put(root_ / "a.ts", "export function alphaRoute() { return otherHelper(); }\n");
  reindex("a.ts");
  fs::remove(root_ / "c.py");
  reindex("c.py");
  EXPECT_TRUE(frequencies_agree());

  put(root_ / "d.ts", "export const sharedHelper = () => 1;\n");
  fs::remove(root_ / "b.ts");
  auto files = collect_indexable_files(root_, root_);
  ASSERT_TRUE(files.ok());
  ASSERT_TRUE(build_workspace_index(root_, store_, *files).ok());
  EXPECT_TRUE(frequencies_agree());
  auto db = open_existing(store_);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_token_df WHERE token = 'beta'"), 0);
}

TEST_F(IndexReindexTest, FilesFoldersAndVanishedPaths) {
  put(root_ / "src" / "a.ts", "a\n");
  EXPECT_EQ(reindex("src/a.ts"), "/src/a.ts");
  EXPECT_EQ(reindex((root_ / "src" / "a.ts").string()), "/src/a.ts");
  put(root_ / "lib" / "x.ts", "x\n");
  put(root_ / "lib" / "deep" / "y.ts", "y\n");
  EXPECT_EQ(reindex("lib"), std::nullopt);  // a folder gives nothing, though its files are indexed
  EXPECT_EQ(stored_paths(), (Texts{"/lib/deep/y.ts", "/lib/x.ts", "/src/a.ts"}));
  fs::remove_all(root_ / "lib");
  EXPECT_EQ(reindex("lib"), std::nullopt);
  EXPECT_EQ(stored_paths(), Texts{"/src/a.ts"});
  EXPECT_FALSE(reindex_workspace_path(root_, store_, "../x.ts", false).ok());
  // Dot segments are resolved: one row per file, however the path was written.
  put(root_ / "lib" / "z.ts", "z\n");
  EXPECT_EQ(reindex("src/../lib/./z.ts"), "/lib/z.ts");
  EXPECT_EQ(reindex("src/./../lib"), std::nullopt);
  EXPECT_EQ(stored_paths(), (Texts{"/lib/z.ts", "/src/a.ts"}));
}

TEST_F(IndexReindexTest, RootReindexKeepsRowsOfDeletedFiles) {
  put(root_ / "a.ts", "a\n");
  put(root_ / "b.ts", "b\n");
  build();
  fs::remove(root_ / "b.ts");
  put(root_ / "c.ts", "c\n");
  EXPECT_EQ(reindex("/"), std::nullopt);
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/b.ts", "/c.ts"}));
}

TEST_F(IndexReindexTest, IgnoredLockfilesAndBinaries) {
  put(root_ / "node_modules" / "pkg" / "index.js", "module.exports = 1;\n");
  EXPECT_EQ(reindex("node_modules/pkg/index.js"), std::nullopt);
  EXPECT_EQ(stored_paths(), Texts{});
  EXPECT_EQ(reindex("node_modules/pkg/index.js", true), "/node_modules/pkg/index.js");
  EXPECT_EQ(reindex("node_modules/pkg/index.js"), std::nullopt);  // ignored again: its row goes
  EXPECT_EQ(stored_paths(), Texts{});
  for (const char* file : {"package-lock.json", "YARN.LOCK", "logo.png"}) {
    put(root_ / file, "{}\n");
    EXPECT_EQ(reindex(file, true), std::nullopt) << file;
  }
  EXPECT_EQ(stored_paths(), Texts{});
}

TEST_F(IndexReindexTest, LinksAreNotFollowed) {
  const fs::path outside = dir_.path() / "outside";
  put(outside / "secret.ts", "secret\n");
  fs::create_directory_symlink(outside, root_ / "linked");
  fs::create_symlink(outside / "secret.ts", root_ / "file-link.ts");
  EXPECT_EQ(reindex("linked/secret.ts", true), std::nullopt);
  EXPECT_EQ(reindex("file-link.ts", true), std::nullopt);
  EXPECT_EQ(reindex("linked", true), std::nullopt);
  EXPECT_EQ(stored_paths(), Texts{});
}

TEST_F(IndexReindexTest, RemovingAFolderTakesItsRowsOnly) {
  for (const char* file : {"src/a/x.ts", "src/ab.ts", "src/a.ts"}) put(root_ / file, "x\n");
  put(root_ / "src" / "a" / "y.ts", "y\n");
  build();
  ASSERT_TRUE(remove_workspace_path_from_index(root_, store_, "src/a").ok());
  EXPECT_EQ(stored_paths(), (Texts{"/src/a.ts", "/src/ab.ts"}));
  auto db = open_existing(store_);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_file_tokens WHERE file_id NOT IN (SELECT file_id FROM"
                      " workspace_file_concern WHERE file_path NOT LIKE '/src/a/%')"),
            0);
}

// "%", "_" and letter case in a removed folder's name are taken literally: the
// rows of sibling folders whose names differ there stay.
TEST_F(IndexReindexTest, PrefixesAreLiteral) {
  for (const char* file : {"a_b/x.ts", "axb/x.ts", "a%c/x.ts", "a-long-c/x.ts", "Dir/x.ts", "dir/x.ts"}) {
    put(root_ / file, "x\n");
  }
  build();
  ASSERT_TRUE(remove_workspace_path_from_index(root_, store_, "a_b").ok());
  ASSERT_TRUE(remove_workspace_path_from_index(root_, store_, "a%c").ok());
  ASSERT_TRUE(remove_workspace_path_from_index(root_, store_, "dir").ok());
  EXPECT_EQ(stored_paths(), (Texts{"/Dir/x.ts", "/a-long-c/x.ts", "/axb/x.ts"}));
  EXPECT_EQ(escape_like("a\\b%c_d"), "a\\\\b\\%c\\_d");
}

TEST_F(IndexReindexTest, RemovingTheRootEmptiesTheIndex) {
  for (const char* file : {"a.ts", "b/c.ts"}) put(root_ / file, "x\n");
  build();
  ASSERT_TRUE(remove_workspace_path_from_index(root_, store_, "/").ok());
  EXPECT_EQ(stored_paths(), Texts{});
  auto db = open_existing(store_);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_token_df"), 0);
}

TEST_F(IndexReindexTest, OlderAbsoluteRowIsRemovedToo) {
  put(root_ / "a.ts", "x\n");
  build();
  const std::string absolute = index_root_text(root_) + "/a.ts";
  {
    auto db = open_existing(store_);
    ASSERT_TRUE(
        db.exec("INSERT INTO workspace_source_files (path, content_sha256, content_fingerprint, indexed_at)"
                " VALUES ('" +
                absolute + "', '', '', '')")
            .ok());
  }
  fs::remove(root_ / "a.ts");
  EXPECT_EQ(reindex("a.ts"), std::nullopt);
  EXPECT_EQ(stored_paths(), Texts{});
}

}  // namespace
}  // namespace quorvex::workspace
