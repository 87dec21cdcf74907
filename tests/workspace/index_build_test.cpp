// The full build: the walk with nested ignore levels, the file order, links,
// stale rows, the generation record and progress.

#include "workspace/index_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/headless_test_app.h"
#include "testing/temp_dir.h"
#include "workspace/index_progress.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;
using Texts = std::vector<std::string>;

class IndexBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    fs::create_directories(root_);
    store_ = dir_.path() / "brain" / "workspace-blocks.sqlite";
  }

  Texts collected(const fs::path& folder) {
    auto files = collect_indexable_files(root_, folder);
    EXPECT_TRUE(files.ok()) << files.error();
    Texts relative;
    if (files.ok()) {
      for (const std::string& file : *files) {
        relative.push_back(fs::path(file).lexically_relative(root_).generic_string());
      }
    }
    return relative;
  }

  Texts stored_paths() {
    auto db = open_existing(store_);
    return column(db, "SELECT path FROM workspace_source_files ORDER BY path");
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  fs::path store_;
};

TEST_F(IndexBuildTest, WalkOrderIgnoreLevelsAndSkippedFiles) {
  put(root_ / "a" / ".gitignore", "*.log\n");
  put(root_ / "a" / "b" / "x.ts", "x");
  put(root_ / "a" / "c.log", "x");
  put(root_ / "a" / "z.log", "x");
  put(root_ / "a-b.ts", "x");
  put(root_ / "c.log", "root logs are not ignored by a/.gitignore");
  for (const char* skipped : {"yarn.lock", "logo.png", "node.exe", "node_modules/x/index.js", ".DS_Store"}) {
    put(root_ / skipped, "x");
  }
  EXPECT_EQ(collected(root_), (Texts{"a/.gitignore", "a/b/x.ts", "a-b.ts", "c.log"}));
}

TEST_F(IndexBuildTest, LinksAreNeitherListedNorFollowed) {
  const fs::path outside = dir_.path() / "outside";
  put(outside / "secret.ts", "x");
  put(root_ / "real.ts", "x");
  fs::create_directory_symlink(outside, root_ / "linked");
  fs::create_symlink(outside / "secret.ts", root_ / "file-link.ts");
  EXPECT_EQ(collected(root_), Texts{"real.ts"});
}

TEST_F(IndexBuildTest, SubfolderWalkKeepsTheLevelsOnTheWay) {
  put(root_ / ".gitignore", "/top-only.ts\n");
  put(root_ / "pkg" / ".gitignore", "*.gen.ts\n");
  put(root_ / "pkg" / "src" / "a.ts", "x");
  put(root_ / "pkg" / "src" / "a.gen.ts", "x");
  put(root_ / "pkg" / "src" / "top-only.ts", "x");
  EXPECT_EQ(collected(root_ / "pkg" / "src"), (Texts{"pkg/src/a.ts", "pkg/src/top-only.ts"}));
}

TEST_F(IndexBuildTest, EmptyRootBuildsAnEmptyCurrentStore) {
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
  auto db = open_existing(store_);
  auto generation = read_index_generation(db);
  ASSERT_TRUE(generation.ok() && *generation);
  EXPECT_EQ((**generation)["indexedFileCount"], 0);
  EXPECT_EQ((**generation)["manifestHash"], "c_811c9dc5");
}

TEST_F(IndexBuildTest, BuildRemovesStaleRowsAndReportsProgress) {
  put(root_ / "src" / "keep.ts", "export const keep = 1;\n");
  put(root_ / "src" / "gone.ts", "export const gone = 1;\n");
  put(root_ / "notes.md", "# notes\n");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
  ASSERT_TRUE(ensure_workspace_index(root_, store_, [&](std::uint64_t done, std::uint64_t total) {
                steps.emplace_back(done, total);
              }).ok());
  EXPECT_EQ(steps, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(stored_paths(), (Texts{"/notes.md", "/src/gone.ts", "/src/keep.ts"}));

  // A current store is left alone: nothing is walked or written.
  steps.clear();
  ASSERT_TRUE(ensure_workspace_index(root_, store_, [&](std::uint64_t d, std::uint64_t t) {
                steps.emplace_back(d, t);
              }).ok());
  EXPECT_TRUE(steps.empty());

  fs::remove(root_ / "src" / "gone.ts");
  put(root_ / ".gitignore", "*.md\n");
  auto files = collect_indexable_files(root_, root_);
  ASSERT_TRUE(files.ok());
  ASSERT_TRUE(build_workspace_index(root_, store_, *files).ok());
  EXPECT_EQ(stored_paths(), (Texts{"/.gitignore", "/src/keep.ts"}));
  auto db = open_existing(store_);
  EXPECT_EQ(
      count(db,
            "SELECT COUNT(*) FROM workspace_file_tokens WHERE file_id NOT IN (SELECT file_id FROM"
            " workspace_file_concern WHERE file_path NOT IN ('/src/gone.ts', '/notes.md'))"),
      0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_token_df WHERE token = 'gone'"), 0);
}

TEST_F(IndexBuildTest, ProgressReachesTheWindow) {
  put(root_ / "one.ts", "export const one = 1;\n");
  put(root_ / "two.ts", "export const two = 2;\n");
  quorvex::testing::HeadlessTestApp app;
  ASSERT_TRUE(ensure_workspace_index(root_, store_, [&](std::uint64_t done, std::uint64_t total) {
                emit_workspace_index_progress(app.ports(), "workspace-1", done, total);
              }).ok());
  Texts payloads;
  for (const auto& event : app.events()) {
    EXPECT_EQ(event.event, "vantor://workspace-index-progress");
    payloads.push_back(event.payload.dump());
  }
  EXPECT_EQ(payloads, (Texts{R"({"current":0,"total":2})", R"({"current":1,"total":2})",
                             R"({"current":2,"total":2})"}));
}

TEST_F(IndexBuildTest, FailedBuildKeepsNothing) {
  put(root_ / "a.ts", "alpha\n");
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  put(root_ / "b.ts", "beta\n");
  auto files = collect_indexable_files(root_, root_);
  ASSERT_TRUE(files.ok());
  fs::remove(root_ / "b.ts");  // gone between the walk and the build
  EXPECT_FALSE(build_workspace_index(root_, store_, *files).ok());
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
}

// Stopping a build (the workspace's window closed during a rescan) ends it between two files and
// keeps nothing of it; a build stopped before it began keeps the store as it was.
TEST_F(IndexBuildTest, StoppedBuildKeepsNothing) {
  put(root_ / "a.ts", "alpha\n");
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  put(root_ / "b.ts", "beta\n");
  put(root_ / "c.ts", "gamma\n");
  auto files = collect_indexable_files(root_, root_);
  ASSERT_TRUE(files.ok());

  runtime::CancellationToken stop;
  std::uint64_t told = 0;
  Status built = build_workspace_index(
      root_, store_, *files,
      [&](std::uint64_t done, std::uint64_t) {
        told = done;
        if (done == 1) stop.cancel();
      },
      &stop);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error(), kIndexBuildStopped);
  EXPECT_EQ(told, 1u);
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});

  ASSERT_TRUE(build_workspace_index(root_, store_, *files, {}, nullptr).ok());
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/b.ts", "/c.ts"}));
}

// The concern rows as text, files named by their paths: the same for two stores of one tree
// whatever numbers their files got.
Texts concern_rows(const fs::path& store) {
  auto db = open_existing(store);
  Texts rows = column(db,
                      "SELECT file_path || ' ' || token || '=' || tf FROM workspace_file_tokens"
                      " JOIN workspace_file_concern USING (file_id) ORDER BY file_path, token");
  for (std::string& row : column(db, "SELECT token || ' df=' || df FROM workspace_token_df ORDER BY token"))
    rows.push_back(std::move(row));
  for (std::string& row : column(db,
                                 "SELECT file_path || ' ' || token_count || ' ' || line_count || ': ' || tokens"
                                 " FROM workspace_file_concern JOIN workspace_file_token_lists USING (file_id)"
                                 " ORDER BY file_path"))
    rows.push_back(std::move(row));
  return rows;
}

// A build over a store that already holds the files' rows writes only what changed, and its token
// rows, document frequencies and token lists are those of a build into an empty store.
TEST_F(IndexBuildTest, ABuildOverAnEarlierStoreEndsAsAFreshOne) {
  put(root_ / "src" / "keep.ts", "export const keepUser = sessionToken;\n");
  put(root_ / "src" / "change.ts", "export function changeOrder(order) { return order; }\n");
  put(root_ / "src" / "gone.ts", "export const goneOnly = 1; // only here: farewell\n");
  put(root_ / "notes.md", "session token notes\n");
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());

  put(root_ / "src" / "change.ts", "export function changeInvoice(invoice, sessionToken) {}\n");
  fs::remove(root_ / "src" / "gone.ts");
  put(root_ / "src" / "added.ts", "export const addedSession = keepUser;\n");
  auto files = collect_indexable_files(root_, root_);
  ASSERT_TRUE(files.ok());
  ASSERT_TRUE(build_workspace_index(root_, store_, *files).ok());

  const fs::path fresh = dir_.path() / "fresh" / "workspace-blocks.sqlite";
  ASSERT_TRUE(build_workspace_index(root_, fresh, *files).ok());
  const Texts rows = concern_rows(store_);
  EXPECT_EQ(rows, concern_rows(fresh));
  EXPECT_NE(std::find(rows.begin(), rows.end(), "session df=4"), rows.end());
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find("farewell"), std::string::npos) << row;
    EXPECT_EQ(row.find("/src/gone.ts"), std::string::npos) << row;
  }
}

TEST_F(IndexBuildTest, StaleStoreIsRebuilt) {
  put(root_ / "a.ts", "alpha\n");
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  {
    auto db = open_existing(store_);
    ASSERT_TRUE(db.exec("PRAGMA user_version = 12; INSERT INTO workspace_source_files (path, content_sha256,"
                        " content_fingerprint, indexed_at) VALUES ('/old.ts', '', '', '')")
                    .ok());
  }
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
}

// A project with top-level folders named like host folders is current after its
// build, so the next start does not throw the store away and index it all again.
TEST_F(IndexBuildTest, ProjectWithHostNamedFoldersStaysCurrent) {
  for (const char* file : {"var/cache.ts", "tmp/scratch.ts", "etc/app.conf", "home/page.tsx"}) {
    put(root_ / file, "export const value = 1;\n");
  }
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  EXPECT_EQ(stored_paths(), (Texts{"/etc/app.conf", "/home/page.tsx", "/tmp/scratch.ts", "/var/cache.ts"}));
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
}

}  // namespace
}  // namespace quorvex::workspace
