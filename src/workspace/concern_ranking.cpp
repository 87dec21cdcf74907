#include "workspace/concern_ranking.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "support/text.h"
#include "support/text_split.h"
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

Result<std::vector<ConcernRow>> read_concern_rows(sqlite::Connection& db) {
  auto statement = db.prepare("SELECT file_path, token_count, line_count FROM workspace_file_concern");
  if (!statement.ok()) return Err(statement.error());
  std::vector<ConcernRow> rows;
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    rows.push_back({statement->column_text(0), statement->column_int64(1), statement->column_int64(2)});
  }
  return rows;
}

std::string_view strip_quotes(std::string_view word) {
  auto quote = [](char c) { return c == '`' || c == '"' || c == '\''; };
  while (!word.empty() && quote(word.front())) word.remove_prefix(1);
  while (!word.empty() && quote(word.back())) word.remove_suffix(1);
  return word;
}

}  // namespace

Result<ConcernRanking> lookup_concern_ranking(sqlite::Connection& db, std::string_view query) {
  if (auto tables = ensure_concern_tables(db); !tables.ok()) return Err(tables.error());
  ConcernRanking ranking;
  auto rows = read_concern_rows(db);
  if (!rows.ok()) return Err(rows.error());
  ranking.rows = std::move(*rows);

  const int parameter_limit = sqlite3_limit(db.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  const std::size_t cap = std::min<std::size_t>(kMaxRankingTokens, static_cast<std::size_t>(std::max(parameter_limit, 1)));
  const std::vector<std::string> tokens = distinct_query_tokens(query, cap);
  if (tokens.empty() || ranking.rows.empty()) return ranking;

  const double file_total = static_cast<double>(ranking.rows.size());
  double length_sum = 0;
  // Row positions by path (the views point into ranking.rows, which stays as it is from here on).
  std::unordered_map<std::string_view, std::size_t> by_path;
  by_path.reserve(ranking.rows.size());
  for (std::size_t i = 0; i < ranking.rows.size(); ++i) {
    const ConcernRow& row = ranking.rows[i];
    length_sum += static_cast<double>(std::max<std::int64_t>(row.token_count, 0));
    by_path.emplace(row.path, i);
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
  if (weights.empty()) return ranking;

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
  // Scores by row position, summed in row order as they arrive. The rows come
  // grouped by token, so the weight is looked up once per run of a token.
  std::vector<double> scores(ranking.rows.size(), 0.0);
  std::vector<char> matched(ranking.rows.size(), 0);
  std::vector<std::size_t> scored;  // positions in order of their first row
  std::string token;
  double weight = 0;
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    const auto concern = by_path.find(statement->column_text_view(0));
    if (concern == by_path.end()) continue;
    if (const std::string_view row_token = statement->column_text_view(1); row_token != token) {
      token = row_token;
      weight = weights[token];
    }
    const double tf = static_cast<double>(std::max<std::int64_t>(statement->column_int64(2), 0));
    const double length = static_cast<double>(std::max<std::int64_t>(ranking.rows[concern->second].token_count, 0));
    const double norm = kTermSaturation * (1 - kLengthWeight + kLengthWeight * length / mean_length);
    scores[concern->second] += weight * tf * (kTermSaturation + 1) / (tf + norm);
    if (!matched[concern->second]) {
      matched[concern->second] = 1;
      scored.push_back(concern->second);
    }
  }
  for (std::size_t position : scored) {
    const double score = scores[position];
    if (!(score > 0)) continue;
    const ConcernRow& row = ranking.rows[position];
    const std::int64_t lines = row.line_count;
    ranking.ranked.push_back(
        {lines > 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(lines)) : std::nullopt, row.path, score});
  }
  std::sort(ranking.ranked.begin(), ranking.ranked.end(), [](const RankedFile& a, const RankedFile& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.path < b.path;
  });
  return ranking;
}

std::vector<std::string> extract_path_mentions(std::string_view text) {
  constexpr std::size_t kMaxMentions = 64;
  std::vector<std::string> words;
  const std::string_view whole = trim_white_space(text);
  const bool one_word = std::none_of(whole.begin(), whole.end(), [](char c) {
    return is_white_space(static_cast<unsigned char>(c));
  });
  if (!whole.empty() && one_word) words.emplace_back(whole);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_white_space(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_white_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  std::vector<std::string> mentions;
  for (const std::string& word : words) {
    if (mentions.size() >= kMaxMentions) break;
    std::string_view piece = strip_quotes(trim_white_space(word));
    while (!piece.empty() && piece.front() == '/') piece.remove_prefix(1);
    const std::string mention = ascii_lower(trim_white_space(piece));
    if (mention.size() < 2 || mention.size() > 255) continue;
    if (is_search_stop_word(mention) || is_extension_word(mention)) continue;
    if (std::find(mentions.begin(), mentions.end(), mention) != mentions.end()) continue;
    mentions.push_back(mention);
  }
  return mentions;
}

std::vector<std::string> split_path_components(std::string_view path) {
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::vector<std::string> components;
  for (std::string& piece : split_path_lowercase(slashed)) {
    if (!piece.empty()) components.push_back(std::move(piece));
  }
  return components;
}

std::string path_stem(std::string_view path) {
  const std::vector<std::string> components = split_path_components(path);
  if (components.empty()) return {};
  const std::string& name = components.back();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

bool is_stylesheet_path(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string last = ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
  return last == "css" || last == "scss" || last == "sass" || last == "less";
}

void spread_import_scores(const std::string& path, double score,
                          const std::map<std::string, std::vector<std::string>>& imported_by,
                          const std::set<std::string>& seeds, std::map<std::string, ImportCandidate>& candidates,
                          bool through_barrels) {
  const auto importers = imported_by.find(path);
  if (importers == imported_by.end()) return;
  for (const std::string& importer : importers->second) {
    if (!seeds.count(importer)) {
      ImportCandidate& candidate = candidates[importer];
      candidate.score = std::max(candidate.score, score);
      candidate.count += 1;
      candidate.kind = std::max(candidate.kind, 1);
    }
    if (through_barrels) {
      const std::string stem = path_stem(importer);
      if (stem == "mod" || stem == "index") {
        spread_import_scores(importer, score, imported_by, seeds, candidates, false);
      }
    }
  }
}

}  // namespace quorvex::workspace
