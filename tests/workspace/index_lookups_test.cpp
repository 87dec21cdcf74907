// The read side of the workspace index: stored records, fingerprints, the
// concern-ranked list with pinned mentions, the largest files and whole-file blocks.

#include "workspace/index_lookups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"
#include "workspace/concern_ranked_files.h"
#include "workspace/file_mutations.h"
#include "workspace/index_build.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;
using Texts = std::vector<std::string>;

class IndexLookupsTest : public IndexedFolderTest {
 protected:
  Texts core_paths(const std::string& query, std::size_t limit) {
    auto files = list_concern_ranked_files(snapshots_, root_, store_, query, limit);
    EXPECT_TRUE(files.ok()) << files.error();
    Texts paths;
    if (files.ok()) {
      for (const RankedFile& file : files->core) paths.push_back(file.path);
    }
    return paths;
  }
};

TEST_F(IndexLookupsTest, StoredRecordOfOneFile) {
  put(root_ / "src" / "a.ts", "one\ntwo\n");
  build();
  auto record = load_indexed_file_rows(root_, store_, "src/a.ts");
  ASSERT_TRUE(record.ok()) << record.error();
  ASSERT_TRUE(record->has_value());
  const IndexedFileRecord& stored = **record;
  EXPECT_EQ(stored.path, "/src/a.ts");
  EXPECT_EQ(stored.line_count, 2);
  EXPECT_EQ(stored.byte_count, 8);
  EXPECT_FALSE(stored.language.empty());
  EXPECT_FALSE(stored.content_sha256.empty());
  EXPECT_EQ(stored.content_fingerprint.rfind("c_", 0), 0u);
  EXPECT_FALSE(stored.indexed_at.empty());
  EXPECT_TRUE(stored.mise.is_object());
  EXPECT_TRUE(stored.units.empty());

  for (const std::string path : {"", "  ", "src/none.ts", "../outside.ts", "/etc/passwd"}) {
    auto nothing = load_indexed_file_rows(root_, store_, path);
    ASSERT_TRUE(nothing.ok()) << path << ": " << nothing.error();
    EXPECT_FALSE(nothing->has_value()) << path;
  }
  auto no_store = load_indexed_file_rows(root_, dir_.path() / "none.sqlite", "src/a.ts");
  ASSERT_TRUE(no_store.ok());
  EXPECT_FALSE(no_store->has_value());
}

TEST_F(IndexLookupsTest, LiveFingerprintMatchesWhatTheIndexStores) {
  put(root_ / "a.ts", "hello\n");
  put(root_ / "limit.txt", std::string(2'097'152, 'x'));
  put(root_ / "over.txt", std::string(2'097'153, 'x'));
  put(root_ / "pic.png", "png");
  build();
  auto live = live_file_fingerprint(root_, "a.ts");
  ASSERT_TRUE(live.ok() && live->has_value());
  auto stored = load_indexed_file_rows(root_, store_, "a.ts");
  ASSERT_TRUE(stored.ok() && stored->has_value());
  EXPECT_EQ((*live)->content_fingerprint, (*stored)->content_fingerprint);
  EXPECT_EQ((*live)->content_sha256, (*stored)->content_sha256);

  auto at_limit = live_file_fingerprint(root_, "limit.txt");
  ASSERT_TRUE(at_limit.ok() && at_limit->has_value());
  EXPECT_EQ((*at_limit)->content_fingerprint.rfind("c_", 0), 0u);
  auto over = live_file_fingerprint(root_, "over.txt");
  ASSERT_TRUE(over.ok() && over->has_value());
  EXPECT_EQ((*over)->content_fingerprint, "name:2097153");
  EXPECT_EQ((*over)->content_sha256, "");

  for (const std::string path : {"", "pic.png", "missing.ts", "../x.ts"}) {
    auto nothing = live_file_fingerprint(root_, path);
    ASSERT_TRUE(nothing.ok()) << path;
    EXPECT_FALSE(nothing->has_value()) << path;
  }
}

TEST(ContentFingerprintKey, ReadsTheWorkspacesOwnStore) {
  quorvex::testing::TempDataHome home;
  const fs::path root = home.path() / "proj";
  put(root / "a.ts", "a\n");
  put(root / "blank.ts", "b\n");
  auto store = index_store_file(home.app_paths(), root);
  ASSERT_TRUE(store.ok()) << store.error();
  ASSERT_TRUE(ensure_workspace_index(root, *store).ok());
  const auto key = read_content_fingerprint_key(home.app_paths(), root, "a.ts");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->rfind("c_", 0), 0u);
  {
    auto db = open_existing(*store);
    ASSERT_TRUE(db.exec("UPDATE workspace_source_files SET content_fingerprint = '  ' WHERE path = '/blank.ts'").ok());
  }
  EXPECT_EQ(read_content_fingerprint_key(home.app_paths(), root, "blank.ts"), std::nullopt);
  EXPECT_EQ(read_content_fingerprint_key(home.app_paths(), root, "none.ts"), std::nullopt);
}

TEST_F(IndexLookupsTest, RankedListIsLimitedAndPinsNamedFiles) {
  for (int i = 0; i < 50; ++i) put(root_ / "src" / ("widget" + std::to_string(i) + ".ts"), "widget\n");
  build();
  EXPECT_EQ(core_paths("widget", 100).size(), 40u);
  EXPECT_EQ(core_paths("widget", 0).size(), 15u);
  EXPECT_EQ(core_paths("widget", 3).size(), 3u);

  // A file the index does not know yet, named with another letter case.
  put(root_ / "parser.ts", "p\n");
  auto files = list_concern_ranked_files(snapshots_, root_, store_, "widget Parser", 3);
  ASSERT_TRUE(files.ok()) << files.error();
  ASSERT_EQ(files->core.size(), 4u);
  EXPECT_EQ(files->core[0].path, "/parser.ts");
  EXPECT_EQ(files->core[0].score, kPinnedFileScore);
  EXPECT_EQ(files->core[0].line_count, std::nullopt);
  // The pinned file was indexed on the way.
  auto record = load_indexed_file_rows(root_, store_, "parser.ts");
  ASSERT_TRUE(record.ok() && record->has_value());

  // Already in the list in another letter case: not pinned again; ".." never pinned.
  const Texts named = core_paths("src/WIDGET1.ts", 40);
  ASSERT_EQ(named.size(), 40u);
  EXPECT_EQ(named.front(), "/src/widget1.ts");
  put(root_ / "a..b.ts", "x\n");
  EXPECT_EQ(core_paths("a..b.ts", 5), Texts{});
}

TEST_F(IndexLookupsTest, RankedListWithoutStoreIsEmptyAndCountsNothing) {
  put(root_ / "parser.ts", "p\n");
  EXPECT_EQ(core_paths("parser", 5), Texts{});
  EXPECT_FALSE(fs::exists(store_));
  auto counted = find_files_with_index_count(snapshots_, root_, store_, "parser", 40);
  ASSERT_TRUE(counted.ok());
  EXPECT_EQ(counted->indexed_file_count, 0);
  build();
  counted = find_files_with_index_count(snapshots_, root_, store_, "parser", 40);
  ASSERT_TRUE(counted.ok()) << counted.error();
  EXPECT_EQ(counted->indexed_file_count, 1);
  ASSERT_EQ(counted->files.core.size(), 1u);
  EXPECT_EQ(counted->files.core[0].path, "/parser.ts");
}

TEST_F(IndexLookupsTest, EmptyRankingStillPinsNamedFiles) {
  put(root_ / "main.ts", "x\n");
  build();
  put(root_ / "notes.md", "x\n");
  EXPECT_EQ(core_paths("notes", 5), Texts{"/notes.md"});
  // Only a regular file is pinned, a link followed to it; a name beneath a folder is looked up there.
  fs::create_directories(root_ / "docs" / "guide");
  put(root_ / "docs" / "guide" / "setup.md", "x\n");
  fs::create_symlink(root_ / "notes.md", root_ / "linked.md");
  fs::create_symlink(root_ / "gone.md", root_ / "dangling.md");
  fs::create_symlink(root_ / "docs", root_ / "folder.md");
  struct Case {
    const char* query;
    Texts pinned;
  };
  const std::vector<Case> cases = {
      {"docs", {}},
      {"linked", {"/linked.md"}},
      {"dangling folder", {}},
      {"docs/guide/setup", {"/docs/guide/setup.md"}},
      {"/docs/guide/setup.md", {"/docs/guide/setup.md"}},
  };
  for (const Case& c : cases) EXPECT_EQ(core_paths(c.query, 5), c.pinned) << c.query;
}

TEST(RankedFilesJson, KeysInOrder) {
  RankedFiles files;
  files.core.push_back({std::nullopt, "/a.ts", 1.5});
  files.core.push_back({7, "/b.ts", kPinnedFileScore});
  auto text = to_json_text(ranked_files_json(files));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\"core\":[{\"path\":\"/a.ts\",\"lineCount\":null,\"score\":1.5},{\"path\":\"/b.ts\",\"lineCount\":7,"
            "\"score\":1.7976931348623157e308}],\"styles\":[],\"peripheryCount\":0}");
}

TEST_F(IndexLookupsTest, LargestIndexedCodeFiles) {
  put(root_ / "b.ts", "1\n2\n3\n");
  put(root_ / "a.ts", "1\n2\n3\n");
  put(root_ / "c.rs", "1\n");
  put(root_ / "empty.ts", "");
  put(root_ / "README.md", "1\n2\n3\n4\n5\n");
  auto none = list_largest_indexed_files(root_, store_, 5);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  build();
  auto largest = list_largest_indexed_files(root_, store_, 10);
  ASSERT_TRUE(largest.ok()) << largest.error();
  Texts paths;
  for (const LargestIndexedFile& file : *largest) paths.push_back(file.path);
  EXPECT_EQ(paths, (Texts{"/a.ts", "/b.ts", "/c.rs"}));
  EXPECT_EQ((*largest)[0].line_count, 3);
  EXPECT_EQ((*largest)[0].byte_count, 6);
  auto one = list_largest_indexed_files(root_, store_, 0);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->size(), 1u);
}

TEST(WholeFileBlock, LinesLabelsAndBlankPaths) {
  auto blocks = build_whole_file_block("src/a.ts", "one\r\ntwo\n");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].content, "one\ntwo");
  EXPECT_EQ(blocks[0].label, "L1-2");
  EXPECT_EQ(blocks[0].name, "full file");
  EXPECT_EQ(blocks[0].end_line, std::optional<std::uint64_t>(2));
  EXPECT_EQ(blocks[0].total_lines, std::optional<std::uint64_t>(2));
  EXPECT_EQ(blocks[0].lane, "full_file_chunks");
  EXPECT_EQ(blocks[0].kind, "full_file_chunk");
  EXPECT_EQ(blocks[0].path, "src/a.ts");
  EXPECT_TRUE(blocks[0].complete_file);
  EXPECT_EQ(blocks[0].next_start_line, std::nullopt);

  auto unterminated = build_whole_file_block("a", "x\ny");
  ASSERT_EQ(unterminated.size(), 1u);
  EXPECT_EQ(unterminated[0].label, "L1-2");

  auto empty = build_whole_file_block("a", "");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].label, "empty file");
  EXPECT_EQ(empty[0].name, "empty file");
  EXPECT_EQ(empty[0].start_line, std::optional<std::uint64_t>(1));
  EXPECT_EQ(empty[0].end_line, std::optional<std::uint64_t>(1));
  EXPECT_EQ(empty[0].total_lines, std::optional<std::uint64_t>(0));
  EXPECT_EQ(empty[0].content, "");

  EXPECT_TRUE(build_whole_file_block("  ", "x").empty());
}

TEST(ImportNeighbourLookup, WidensThroughTheWorkspaceStore) {
  quorvex::testing::TempDataHome home;
  const fs::path root = home.path() / "proj";
  put(root / "a.ts", "import { b } from './b';\n");
  put(root / "b.ts", "export const b = 1;\n");
  auto store = index_store_file(home.app_paths(), root);
  ASSERT_TRUE(store.ok());
  ASSERT_TRUE(ensure_workspace_index(root, *store).ok());
  EXPECT_EQ(find_import_neighbours(home.app_paths(), root, {"a.ts"}), (Texts{"/a.ts", "/b.ts"}));
  EXPECT_EQ(find_import_neighbours(home.app_paths(), fs::path("  "), {"a.ts"}), Texts{"a.ts"});
  EXPECT_EQ(find_import_neighbours(home.app_paths(), std::nullopt, {"a.ts"}), Texts{"a.ts"});
  EXPECT_EQ(find_import_neighbours(home.app_paths(), root, {}), Texts{});
}

}  // namespace
}  // namespace quorvex::workspace
