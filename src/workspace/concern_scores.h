#pragma once
// The BM25 scores of the indexed files for a question: the concern index's term
// frequencies of the question's tokens against their document frequencies, with
// the files' token counts as their lengths. The rows of every indexed file are
// held compactly (their paths back to back in one text), so that a lookup makes
// no object per file, and kept between lookups (concern_snapshot_cache.h); the ranked
// lists are made from it (concern_ranking.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"
#include "workspace/concern_file_rows.h"
#include "workspace/concern_snapshot_cache.h"

namespace quorvex::workspace {

struct ConcernScores {
  std::shared_ptr<const ConcernFileRows> files;  // every indexed file, in the table's order
  std::vector<double> scores;                    // by row; 0 for a file sharing no token with the question
  std::vector<std::size_t> scored;               // the rows with a token row, in the order of their first one

  std::size_t size() const { return files ? files->size() : 0; }
  const ConcernFileRows::Row& row(std::size_t position) const { return files->row(position); }
  std::string_view path(std::size_t position) const { return files->path(position); }
};

// Scores the files for a question already clipped by clip_lookup_text. At most
// `max_tokens` distinct tokens of the question count (fewer when the connection
// accepts fewer bound parameters). The scores of a file are summed in the order
// its token rows arrive. The file and token rows are taken from `snapshots` while the store's
// stamp allows, and kept there.
Result<ConcernScores> score_concern_rows(sqlite::Connection& db, ConcernSnapshotCache& snapshots,
                                         std::string_view query, std::size_t max_tokens);

}  // namespace quorvex::workspace
