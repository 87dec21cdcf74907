#pragma once
// The BM25 scores of the indexed files for a question: the concern index's term
// frequencies of the question's tokens against their document frequencies, with
// the files' token counts as their lengths. The rows of every indexed file are
// held compactly (their paths back to back in one text), so that a lookup makes
// no object per file; the ranked lists are made from it (concern_ranking.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::workspace {

struct ConcernScores {
  struct Row {
    std::size_t path_start = 0;  // in path_text
    std::size_t path_size = 0;
    std::int64_t token_count = 0;
    std::int64_t line_count = 0;
  };
  std::string path_text;            // every row's store path, back to back
  std::vector<Row> rows;            // every indexed file, in the table's order
  std::vector<double> scores;       // by row; 0 for a file sharing no token with the question
  std::vector<std::size_t> scored;  // the rows with a token row, in the order of their first one

  std::string_view path(std::size_t row) const {
    return std::string_view(path_text).substr(rows[row].path_start, rows[row].path_size);
  }
};

// Scores the files for a question already clipped by clip_lookup_text. At most
// `max_tokens` distinct tokens of the question count (fewer when the connection
// accepts fewer bound parameters). The scores of a file are summed in the order
// its token rows arrive.
Result<ConcernScores> score_concern_rows(sqlite::Connection& db, std::string_view query, std::size_t max_tokens);

}  // namespace quorvex::workspace
