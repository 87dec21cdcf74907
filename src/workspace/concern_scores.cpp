#include "workspace/concern_scores.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

Status read_concern_rows(sqlite::Connection& db, ConcernScores& scores) {
  auto statement = db.prepare("SELECT file_path, token_count, line_count FROM workspace_file_concern");
  if (!statement.ok()) return Err(statement.error());
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    const std::string_view path = statement->column_text_view(0);
    scores.rows.push_back({scores.path_text.size(), path.size(), statement->column_int64(1),
                           statement->column_int64(2)});
    scores.path_text.append(path);
  }
  return {};
}

// The rows' positions by path, in one open-addressed table: a slot holds the upper half of the
// path's hash and the position + 1 (0: empty). A path held twice keeps its first position.
class RowsByPath {
 public:
  explicit RowsByPath(const ConcernScores& scores) : scores_(scores) {
    std::size_t capacity = 16;
    while (capacity < scores.rows.size() * 2) capacity *= 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    for (std::size_t row = 0; row < scores.rows.size(); ++row) {
      const std::string_view path = scores.path(row);
      const std::size_t hash = std::hash<std::string_view>{}(path);
      std::size_t slot = hash & mask_;
      for (; slots_[slot] != 0; slot = (slot + 1) & mask_) {
        if (holds(slots_[slot], hash, path)) break;
      }
      if (slots_[slot] == 0) slots_[slot] = tag(hash) | (row + 1);
    }
  }

  // The path's position, or npos.
  std::size_t find(std::string_view path) const {
    const std::size_t hash = std::hash<std::string_view>{}(path);
    for (std::size_t slot = hash & mask_; slots_[slot] != 0; slot = (slot + 1) & mask_) {
      if (holds(slots_[slot], hash, path)) return (slots_[slot] & 0xffffffffu) - 1;
    }
    return std::string_view::npos;
  }

 private:
  static std::uint64_t tag(std::size_t hash) { return static_cast<std::uint64_t>(hash) & ~std::uint64_t{0xffffffffu}; }

  bool holds(std::uint64_t slot, std::size_t hash, std::string_view path) const {
    return (slot & ~std::uint64_t{0xffffffffu}) == tag(hash) && scores_.path((slot & 0xffffffffu) - 1) == path;
  }

  const ConcernScores& scores_;
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

Result<ConcernScores> score_concern_rows(sqlite::Connection& db, std::string_view query, std::size_t max_tokens) {
  if (auto tables = ensure_concern_tables(db); !tables.ok()) return Err(tables.error());
  ConcernScores scores;
  if (auto read = read_concern_rows(db, scores); !read.ok()) return Err(read.error());
  // The positions live in 32 bits; no workspace has four billion files.
  if (scores.rows.size() >= 0xffffffffu) return Err("too many indexed files");

  const int parameter_limit = sqlite3_limit(db.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  const std::size_t cap = std::min<std::size_t>(max_tokens, static_cast<std::size_t>(std::max(parameter_limit, 1)));
  const std::vector<std::string> tokens = distinct_query_tokens(query, cap);
  if (tokens.empty() || scores.rows.empty()) return scores;

  const double file_total = static_cast<double>(scores.rows.size());
  double length_sum = 0;
  for (const ConcernScores::Row& row : scores.rows) {
    length_sum += static_cast<double>(std::max<std::int64_t>(row.token_count, 0));
  }
  const double mean_length = std::max(length_sum / file_total, 1.0);

  std::unordered_map<std::string, double> weights;  // token -> inverse document frequency
  for (const std::string& token : tokens) {
    auto df = read_token_df(db, token);
    if (!df.ok()) return Err(df.error());
    if (!*df || **df <= 0) continue;
    const double frequency = static_cast<double>(**df);
    weights[token] = std::log(1.0 + (file_total - frequency + 0.5) / (frequency + 0.5));
  }
  if (weights.empty()) return scores;

  std::string sql = "SELECT file_path, token, tf FROM workspace_file_tokens WHERE token IN (";
  for (std::size_t i = 0; i < weights.size(); ++i) sql += i == 0 ? "?" : ",?";
  sql += ")";
  auto statement = db.prepare(sql);
  if (!statement.ok()) return Err(statement.error());
  int index = 1;
  for (const std::string& token : tokens) {
    if (!weights.count(token)) continue;
    if (auto bound = statement->bind(index++, token); !bound.ok()) return Err(bound.error());
  }
  const RowsByPath by_path(scores);
  // Scores by row position, summed in row order as they arrive. The rows come
  // grouped by token, so the weight is looked up once per run of a token.
  scores.scores.assign(scores.rows.size(), 0.0);
  std::vector<char> matched(scores.rows.size(), 0);
  std::string token;
  double weight = 0;
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    const std::size_t position = by_path.find(statement->column_text_view(0));
    if (position == std::string_view::npos) continue;
    if (const std::string_view row_token = statement->column_text_view(1); row_token != token) {
      token = row_token;
      weight = weights[token];
    }
    const double tf = static_cast<double>(std::max<std::int64_t>(statement->column_int64(2), 0));
    const double length = static_cast<double>(std::max<std::int64_t>(scores.rows[position].token_count, 0));
    const double norm = kTermSaturation * (1 - kLengthWeight + kLengthWeight * length / mean_length);
    scores.scores[position] += weight * tf * (kTermSaturation + 1) / (tf + norm);
    if (!matched[position]) {
      matched[position] = 1;
      scores.scored.push_back(position);
    }
  }
  return scores;
}

}  // namespace quorvex::workspace
