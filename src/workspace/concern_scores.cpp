#include "workspace/concern_scores.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "workspace/concern_index.h"
#include "workspace/index_row_reads.h"

namespace quorvex::workspace {
namespace {

// Okapi BM25 over the stored term frequencies; token counts are the document lengths.
constexpr double kTermSaturation = 1.2;
constexpr double kLengthWeight = 0.75;

std::vector<std::string> distinct_query_tokens(std::string_view query, std::size_t cap) {
  std::vector<std::string> tokens;
  std::unordered_set<std::string> seen;
  for (std::string& token : tokenize_concern_text(query)) {
    if (tokens.size() >= cap) break;
    if (seen.insert(token).second) tokens.push_back(std::move(token));
  }
  return tokens;
}

// The token's rows of the files the snapshot holds, in the order of the files' numbers: kept from an
// earlier lookup under the same stamp, or read (and kept). The index returns them in that order too, so
// each row's file is looked for only after the previous row's.
Result<std::shared_ptr<const ConcernFileRows::TokenRows>> read_token_rows(sqlite::Connection& db,
                                                                          const ConcernFileRows& rows,
                                                                          const std::string& token) {
  if (auto kept = rows.kept_token_rows(token)) return kept;
  auto statement = db.prepare("SELECT file_id, tf FROM workspace_file_tokens WHERE token = ?1 ORDER BY file_id");
  if (!statement.ok()) return Err(statement.error());
  if (auto bound = statement->bind(1, token); !bound.ok()) return Err(bound.error());
  auto read = std::make_shared<ConcernFileRows::TokenRows>();
  std::size_t from = 0;
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    const std::size_t position = rows.find_file(statement->column_int64(0), from);
    if (position == std::string_view::npos) continue;
    from = position + 1;
    const std::int64_t tf = std::clamp<std::int64_t>(statement->column_int64(1), 0, 0xffffffff);
    read->push_back({static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(tf)});
  }
  std::shared_ptr<const ConcernFileRows::TokenRows> kept = std::move(read);
  rows.keep_token_rows(token, kept);
  return kept;
}

}  // namespace

Result<ConcernScores> score_concern_rows(sqlite::Connection& db, ConcernSnapshotCache& snapshots,
                                         std::string_view query, std::size_t max_tokens) {
  // The tables, the file rows (perhaps kept from an earlier lookup), the frequencies and the token rows,
  // all of one state of the store.
  std::optional<sqlite::Transaction> reading;
  if (auto begun = begin_concern_read(db, reading); !begun.ok()) return Err(begun.error());
  ConcernScores scores;
  auto files = snapshots.read(db);
  if (!files.ok()) return Err(files.error());
  scores.files = std::move(*files);
  const ConcernFileRows& rows = *scores.files;

  const int parameter_limit = sqlite3_limit(db.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  const std::size_t cap = std::min<std::size_t>(max_tokens, static_cast<std::size_t>(std::max(parameter_limit, 1)));
  const std::vector<std::string> tokens = distinct_query_tokens(query, cap);
  if (tokens.empty() || rows.empty()) return scores;

  const double file_total = static_cast<double>(rows.size());
  const double mean_length = std::max(rows.token_total() / file_total, 1.0);

  // The tokens in the byte order of their text, the order the token index holds them in, each with its
  // inverse document frequency.
  std::vector<std::pair<std::string, double>> weighted;
  for (const std::string& token : tokens) {
    auto df = read_token_df(db, token);
    if (!df.ok()) return Err(df.error());
    if (!*df || **df <= 0) continue;
    const double frequency = static_cast<double>(**df);
    weighted.emplace_back(token, std::log(1.0 + (file_total - frequency + 0.5) / (frequency + 0.5)));
  }
  if (weighted.empty()) return scores;
  std::sort(weighted.begin(), weighted.end());

  // Scores by row position, summed token by token as the rows of each arrive.
  scores.scores.assign(rows.size(), 0.0);
  std::vector<char> matched(rows.size(), 0);
  for (const auto& [token, weight] : weighted) {
    auto token_rows = read_token_rows(db, rows, token);
    if (!token_rows.ok()) return Err(token_rows.error());
    for (const ConcernFileRows::TokenRow& row : **token_rows) {
      const std::size_t position = row.position;
      const double tf = static_cast<double>(row.tf);
      const double length = static_cast<double>(std::max<std::int64_t>(rows.row(position).token_count, 0));
      const double norm = kTermSaturation * (1 - kLengthWeight + kLengthWeight * length / mean_length);
      scores.scores[position] += weight * tf * (kTermSaturation + 1) / (tf + norm);
      if (!matched[position]) {
        matched[position] = 1;
        scores.scored.push_back(position);
      }
    }
  }
  return scores;
}

}  // namespace quorvex::workspace
