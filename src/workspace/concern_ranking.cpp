#include "workspace/concern_ranking.h"

#include <algorithm>

#include "support/text.h"
#include "support/text_split.h"
#include "workspace/concern_scores.h"

namespace quorvex::workspace {
namespace {

std::string_view strip_quotes(std::string_view word) {
  auto quote = [](char c) { return c == '`' || c == '"' || c == '\''; };
  while (!word.empty() && quote(word.front())) word.remove_prefix(1);
  while (!word.empty() && quote(word.back())) word.remove_suffix(1);
  return word;
}

RankedFile ranked_file(const ConcernScores& scores, std::size_t row) {
  const std::int64_t lines = scores.row(row).line_count;
  return {lines > 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(lines)) : std::nullopt,
          std::string(scores.path(row)), scores.scores[row]};
}

// Best first, equal scores by path.
struct BetterRow {
  const ConcernScores& scores;
  bool operator()(std::size_t a, std::size_t b) const {
    if (scores.scores[a] != scores.scores[b]) return scores.scores[a] > scores.scores[b];
    return scores.path(a) < scores.path(b);
  }
};

}  // namespace

Result<ConcernRanking> lookup_concern_ranking(sqlite::Connection& db, ConcernSnapshotCache& snapshots,
                                              std::string_view query) {
  auto scored = score_concern_rows(db, snapshots, query, kMaxRankingTokens);
  if (!scored.ok()) return Err(scored.error());
  const ConcernScores& scores = *scored;
  ConcernRanking ranking;
  ranking.rows.reserve(scores.size());
  for (std::size_t row = 0; row < scores.size(); ++row) {
    ranking.rows.push_back({std::string(scores.path(row)), scores.row(row).token_count, scores.row(row).line_count});
  }
  std::vector<std::size_t> ranked;
  for (const std::size_t row : scores.scored) {
    if (scores.scores[row] > 0) ranked.push_back(row);
  }
  std::sort(ranked.begin(), ranked.end(), BetterRow{scores});
  ranking.ranked.reserve(ranked.size());
  for (const std::size_t row : ranked) ranking.ranked.push_back(ranked_file(scores, row));
  return ranking;
}

Result<std::vector<RankedFile>> lookup_best_concern_files(sqlite::Connection& db, ConcernSnapshotCache& snapshots,
                                                          std::string_view query, std::size_t count) {
  auto scored = score_concern_rows(db, snapshots, query, kMaxRankingTokens);
  if (!scored.ok()) return Err(scored.error());
  const ConcernScores& scores = *scored;
  std::vector<std::size_t> ranked;
  for (const std::size_t row : scores.scored) {
    if (scores.scores[row] > 0 && scores.row(row).path_size > 0) ranked.push_back(row);
  }
  const auto best_end = ranked.begin() + static_cast<std::ptrdiff_t>(std::min(count, ranked.size()));
  std::partial_sort(ranked.begin(), best_end, ranked.end(), BetterRow{scores});
  std::vector<RankedFile> best;
  for (auto it = ranked.begin(); it != best_end; ++it) best.push_back(ranked_file(scores, *it));
  return best;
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
