// Ranked files for the workspace map: the ranked core, import expansion,
// top-up, related stylesheets, limits and pinned mentions.

#include "workspace/workspace_file_rank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/concern_ranking.h"
#include "workspace/index_build.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;
using Texts = std::vector<std::string>;

std::string repeated(const std::string& word, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += word + "\n";
  return text;
}

class WorkspaceFileRankTest : public IndexedFolderTest {
 protected:
  // The concern ranking itself, as store paths.
  Texts ranking(const std::string& query) {
    auto db = open_existing(store_);
    auto looked_up = lookup_concern_ranking(db, snapshots_, query);
    EXPECT_TRUE(looked_up.ok()) << looked_up.error();
    Texts paths;
    if (looked_up.ok()) {
      for (const RankedFile& file : looked_up->ranked) paths.push_back(file.path);
    }
    return paths;
  }

  RankedFiles rank(const std::string& query, std::size_t limit) {
    auto files = rank_workspace_files(snapshots_, root_, store_, query, limit);
    EXPECT_TRUE(files.ok()) << files.error();
    return files.ok() ? *files : RankedFiles{};
  }

  static Texts paths_of(const std::vector<RankedFile>& files) {
    Texts paths;
    for (const RankedFile& file : files) paths.push_back(file.path);
    return paths;
  }
};

TEST(RankedBaseCount, TwoFifthsAreLeftForImports) {
  for (const auto& [total, base] : std::vector<std::pair<std::size_t, std::size_t>>{
           {1, 1}, {4, 4}, {5, 3}, {15, 9}, {20, 12}, {40, 24}}) {
    EXPECT_EQ(ranked_base_count(total), base) << total;
  }
}

TEST_F(WorkspaceFileRankTest, WithoutImportsTheRankingOrderIsKeptAndLimited) {
  for (int i = 0; i < 50; ++i) put(root_ / ("item" + std::to_string(i) + ".ts"), repeated("zeta", i + 1));
  build();
  const Texts ranked = ranking("zeta");
  ASSERT_EQ(ranked.size(), 50u);
  EXPECT_EQ(paths_of(rank("zeta", 15).core), Texts(ranked.begin(), ranked.begin() + 15));
  EXPECT_EQ(rank("zeta", 0).core.size(), 15u);
  EXPECT_EQ(paths_of(rank("zeta", 100).core), Texts(ranked.begin(), ranked.begin() + 40));
  EXPECT_EQ(rank("zeta", 3).core.size(), 3u);
  EXPECT_EQ(rank("zeta", 15).periphery_count, 0u);
}

TEST_F(WorkspaceFileRankTest, ImportedFilesFollowTheBaseAheadOfImporters) {
  Texts imports_all;
  for (int i = 0; i < 30; ++i) {
    put(root_ / ("item" + std::to_string(i) + ".ts"),
        "import { help } from './helper';\nimport './look.css';\n" + repeated("zeta", i + 1));
  }
  std::string user;
  for (int i = 0; i < 30; ++i) user += "import './item" + std::to_string(i) + "';\n";
  put(root_ / "user.ts", user);
  put(root_ / "helper.ts", "export const help = 1;\n");
  put(root_ / "look.css", ".a { color: red; }\n");
  build();
  const Texts ranked = ranking("zeta");
  ASSERT_EQ(ranked.size(), 30u);
  const RankedFiles files = rank("zeta", 15);
  Texts expected(ranked.begin(), ranked.begin() + 9);
  expected.push_back("/helper.ts");  // imported by a base file
  expected.push_back("/user.ts");    // imports a base file
  expected.insert(expected.end(), ranked.begin() + 9, ranked.begin() + 13);
  EXPECT_EQ(paths_of(files.core), expected);
  // The stylesheet is imported too, but never joins the core; the ranking holds
  // no stylesheet, so there are no styles.
  EXPECT_TRUE(files.styles.empty());
}

TEST_F(WorkspaceFileRankTest, StylesheetsAloneSeedTheExpansion) {
  put(root_ / "styles" / "main.scss", repeated("zeta", 3));
  put(root_ / "styles" / "main-dark.css", repeated("zeta", 1));
  put(root_ / "other" / "far" / "away.less", repeated("zeta", 1));
  put(root_ / "page.ts", "import './styles/main.scss';\nexport const page = 1;\n");
  build();
  const RankedFiles files = rank("zeta", 15);
  EXPECT_EQ(paths_of(files.core), Texts{"/page.ts"});
  const Texts styles = paths_of(files.styles);
  ASSERT_FALSE(styles.empty());
  EXPECT_EQ(std::count(styles.begin(), styles.end(), "/styles/main.scss"), 1);
  EXPECT_EQ(std::count(styles.begin(), styles.end(), "/styles/main-dark.css"), 1);
  EXPECT_EQ(std::count(styles.begin(), styles.end(), "/other/far/away.less"), 0);
  for (const RankedFile& style : files.styles) EXPECT_GT(style.score, 0) << style.path;
}

TEST_F(WorkspaceFileRankTest, NoStoreAndEmptyRankings) {
  put(root_ / "parser.ts", "p\n");
  EXPECT_TRUE(rank("parser", 15).core.empty());  // no store: nothing, not even pins
  put(root_ / "main.ts", "x\n");
  build();
  put(root_ / "notes.md", "x\n");
  EXPECT_EQ(paths_of(rank("see notes", 15).core), Texts{"/notes.md"});
}

TEST_F(WorkspaceFileRankTest, OnlyTheClippedQueryIsPinned) {
  put(root_ / "main.ts", "x\n");
  build();
  put(root_ / "middle.ts", "m\n");
  put(root_ / "edge.ts", "e\n");
  const std::string query = "edge " + std::string(900, ' ') + "middle" + std::string(900, ' ');
  EXPECT_EQ(paths_of(rank(query, 15).core), Texts{"/edge.ts"});
}

TEST_F(WorkspaceFileRankTest, APinnedFileIsIndexedAsItNowIs) {
  struct Case {
    const char* name;
    bool indexed_first;  // the file is there when the index is built, else made after it
  };
  const Case cases[] = {
      {"unchanged since the build", true},
      {"made after the build", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path() / "brain");
    fs::remove_all(root_);
    put(root_ / "main.ts", "x\n");
    if (c.indexed_first) put(root_ / "notes.md", "alpha\n");
    build();
    if (!c.indexed_first) put(root_ / "notes.md", "alpha\n");
    // Asked twice, as the turns of a chat ask: the second lookup finds the rows the first left.
    for (int lookup = 0; lookup < 2; ++lookup) {
      EXPECT_EQ(paths_of(rank("see notes", 15).core).front(), "/notes.md");
      auto db = open_existing(store_);
      EXPECT_EQ(column(db, "SELECT line_count FROM workspace_source_files WHERE path = '/notes.md'"), Texts{"1"});
      EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_source_files WHERE path = '/notes.md'"), 1);
      EXPECT_GT(count(db, "SELECT COUNT(*) FROM workspace_file_concern WHERE file_path = '/notes.md'"), 0);
    }
  }
}

}  // namespace
}  // namespace quorvex::workspace
