#pragma once
// Ranking the indexed files for a question by the concern index (term
// frequencies of the question's tokens against their document frequencies), and
// the path words the ranked lists are built with: path mentions, components,
// stems, stylesheets and the spreading of scores along imports.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/import_graph.h"
#include "workspace/ranked_files.h"

namespace quorvex::workspace {

// At most this many distinct question tokens are looked up (fewer when the
// connection accepts fewer bound parameters): a long question must not fail.
inline constexpr std::size_t kMaxRankingTokens = 64;

// One row of workspace_file_concern.
struct ConcernRow {
  std::string path;  // store path
  std::int64_t token_count = 0;
  std::int64_t line_count = 0;
};

struct ConcernRanking {
  std::vector<ConcernRow> rows;      // every indexed file, in the table's order
  std::vector<RankedFile> ranked;    // store paths, best first, equal scores by path
};

// Ranks the files for a question already clipped by clip_lookup_text: first the
// files the question names (a word equal to a file's name or stem, as stored),
// with kPinnedFileScore, in the table's order; then the others by their text
// score. Files that share no token with the question and are not named are not
// ranked. What it reads of the store
// is kept in `snapshots` for later lookups.
Result<ConcernRanking> lookup_concern_ranking(sqlite::Connection& db, ConcernSnapshotCache& snapshots,
                                              std::string_view query);

// The first `count` of lookup_concern_ranking's ranked list, files with an empty
// path left out, without the list of rows or the rest of the ranking.
Result<std::vector<RankedFile>> lookup_best_concern_files(sqlite::Connection& db, ConcernSnapshotCache& snapshots,
                                                          std::string_view query, std::size_t count);

// Up to 64 candidate path mentions of a text: the whole trimmed text first when
// it holds no white space, then each word; stripped of quotes and leading
// slashes, ASCII-lowercased, 2 to 255 bytes, without stop words, bare extension
// words and repeats.
std::vector<std::string> extract_path_mentions(std::string_view text);

// The non-empty "/"- (or "\"-) separated components, ASCII-lowercased.
std::vector<std::string> split_path_components(std::string_view path);
// The last component without its extension ("/src/App.test.ts" -> "app.test").
std::string path_stem(std::string_view path);
// css, scss, sass or less, by the last "."-separated piece.
bool is_stylesheet_path(std::string_view path);

// A candidate of the import expansion: kind 1 imports a seed, kind 2 is imported by one.
struct ImportCandidate {
  double score = 0;
  std::uint64_t count = 0;
  int kind = 0;
};

// Raises every non-seed importer of `path` to `score` (count + 1, kind at least
// 1); with `through_barrels`, an importer named mod or index passes it on once more.
void spread_import_scores(const std::string& path, double score,
                          const std::map<std::string, std::vector<std::string>>& imported_by,
                          const std::set<std::string>& seeds, std::map<std::string, ImportCandidate>& candidates,
                          bool through_barrels);

}  // namespace quorvex::workspace
