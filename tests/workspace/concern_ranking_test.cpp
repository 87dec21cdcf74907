// Ranking files by the concern index and the path words the ranked lists use.

#include "workspace/concern_ranking.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_build.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;
using Texts = std::vector<std::string>;

class ConcernRankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    store_ = dir_.path() / "brain" / "workspace-blocks.sqlite";
    put(root_ / "src" / "parser.ts", "export function parseTokens() { return tokens; }\n");
    put(root_ / "src" / "lexer.ts", "export function lexInput(input) { return input; }\n");
    put(root_ / "src" / "render.ts", "export function paintCanvas() {}\n");
    std::string words;
    for (int i = 0; i < 100; ++i) words += " word" + std::to_string(i) + "q";
    words_ = words;
    put(root_ / "notes" / "words.txt", words + "\n");
    ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
    db_ = open_existing(store_);
  }

  Texts ranked_paths(const std::string& query) {
    auto ranking = lookup_concern_ranking(db_, snapshots_, query);
    EXPECT_TRUE(ranking.ok()) << ranking.error();
    Texts paths;
    if (ranking.ok()) {
      for (const RankedFile& file : ranking->ranked) paths.push_back(file.path);
    }
    return paths;
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  fs::path store_;
  sqlite::Connection db_;
  ConcernSnapshotCache snapshots_;
  std::string words_;  // 100 distinct indexed words
};

TEST_F(ConcernRankingTest, RanksFilesSharingTokensWithTheQuestion) {
  EXPECT_EQ(ranked_paths("where is the parser"), Texts{"/src/parser.ts"});
  Texts both = ranked_paths("parser tokens and lexer input");
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (Texts{"/src/lexer.ts", "/src/parser.ts"}));
  EXPECT_EQ(ranked_paths("nothing matches zebra"), Texts{});
  EXPECT_EQ(ranked_paths(""), Texts{});

  auto ranking = lookup_concern_ranking(db_, snapshots_, "canvas");
  ASSERT_TRUE(ranking.ok());
  EXPECT_EQ(ranking->rows.size(), 4u);
  ASSERT_EQ(ranking->ranked.size(), 1u);
  EXPECT_EQ(ranking->ranked[0].line_count, std::optional<std::uint64_t>(1));
  EXPECT_GT(ranking->ranked[0].score, 0);
}

TEST_F(ConcernRankingTest, QuestionWithMoreTokensThanBoundParametersStillRanks) {
  // A connection that accepts only a few bound parameters, and a question with
  // many more distinct words: the lookup takes the first ones and does not fail.
  sqlite3_limit(db_.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, 8);
  Texts ranked = ranked_paths("parser" + words_);
  std::sort(ranked.begin(), ranked.end());
  EXPECT_EQ(ranked, (Texts{"/notes/words.txt", "/src/parser.ts"}));
}

TEST_F(ConcernRankingTest, ManyDistinctTokensAreCapped) {
  // The first distinct words count; words past the cap do not rank their file.
  std::string query = "lexer";
  for (std::size_t i = 0; i < kMaxRankingTokens; ++i) query += " lexer";
  for (int i = 0; i < 100; ++i) query += " tok" + std::to_string(i) + "q";
  query += words_;
  EXPECT_EQ(ranked_paths(query), Texts{"/src/lexer.ts"});
}

TEST(PathMentions, WordsAreCleanedAndFiltered) {
  EXPECT_EQ(extract_path_mentions("`src/Parser.ts`"), Texts{"src/parser.ts"});
  EXPECT_EQ(extract_path_mentions("fix the \"/lib/App.tsx\" and ts json x Parser parser"),
            (Texts{"fix", "lib/app.tsx", "parser"}));
  std::string many;
  for (int i = 0; i < 100; ++i) many += "w" + std::to_string(i) + " ";
  EXPECT_EQ(extract_path_mentions(many).size(), 64u);
  EXPECT_EQ(extract_path_mentions(std::string(256, 'a')), Texts{});
}

TEST(PathWords, ComponentsStemsAndStylesheets) {
  EXPECT_EQ(split_path_components("\\Src//App/"), (Texts{"src", "app"}));
  EXPECT_EQ(path_stem("/src/App.test.ts"), "app.test");
  EXPECT_EQ(path_stem("/src/.env"), ".env");
  EXPECT_EQ(path_stem(""), "");
  EXPECT_TRUE(is_stylesheet_path("/a/site.SCSS"));
  EXPECT_FALSE(is_stylesheet_path("/a/site.ts"));
}

TEST(SpreadImportScores, ReachesImportersAndOneBarrelLevel) {
  const std::map<std::string, std::vector<std::string>> imported_by = {
      {"/a.ts", {"/b.ts", "/lib/index.ts", "/seed.ts"}},
      {"/lib/index.ts", {"/c.ts"}},
      {"/c.ts", {"/d.ts"}}};
  std::map<std::string, ImportCandidate> candidates;
  spread_import_scores("/a.ts", 2.5, imported_by, {"/seed.ts"}, candidates, true);
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates["/b.ts"].kind, 1);
  EXPECT_EQ(candidates["/b.ts"].score, 2.5);
  EXPECT_EQ(candidates["/c.ts"].count, 1u);  // through the barrel, one level only: no /d.ts
  EXPECT_FALSE(candidates.count("/seed.ts"));
}

}  // namespace
}  // namespace quorvex::workspace
