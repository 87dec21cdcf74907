#include "workspace/concern_ranking.h"

#include <algorithm>
#include <set>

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

// The last "/"- (or "\\"-) separated piece of a path, as written.
std::string_view last_piece(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A file name without its extension, as written ("App.test.ts" -> "App.test", ".env" -> ".env").
std::string_view name_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The rows of the files the question names, in the table's order: a question word (lower-cased, its
// part after the last "/") equal to a file's name, or whose stem equals the file's stem. Names are
// compared as stored, so "/src/Main.rs" is not named by "main.rs".
std::vector<std::size_t> file_name_hits(const ConcernScores& scores, std::string_view query) {
  struct Term {
    std::string name;
    std::string stem;
  };
  std::vector<Term> terms;
  for (const std::string& mention : extract_path_mentions(query)) {
    const std::string_view name = last_piece(mention);
    if (name.empty()) continue;
    terms.push_back({std::string(name), std::string(name_stem(name))});
  }
  std::vector<std::size_t> hits;
  if (terms.empty()) return hits;
  for (std::size_t row = 0; row < scores.size(); ++row) {
    const std::string_view name = last_piece(scores.path(row));
    if (name.empty()) continue;
    const std::string_view stem = name_stem(name);
    for (const Term& term : terms) {
      if ((!term.stem.empty() && term.stem == stem) || term.name == name) {
        hits.push_back(row);
        break;
      }
    }
  }
  return hits;
}

RankedFile file_name_hit(const ConcernScores& scores, std::size_t row) {
  const std::int64_t lines = scores.row(row).line_count;
  return {lines > 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(lines)) : std::nullopt,
          std::string(scores.path(row)), kPinnedFileScore};
}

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
  // Files the question names come first, ahead of every text score; the text hits follow without them.
  const std::vector<std::size_t> named = file_name_hits(scores, query);
  const std::set<std::size_t> named_rows(named.begin(), named.end());
  std::vector<std::size_t> ranked;
  for (const std::size_t row : scores.scored) {
    if (scores.scores[row] > 0 && !named_rows.contains(row)) ranked.push_back(row);
  }
  std::sort(ranked.begin(), ranked.end(), BetterRow{scores});
  ranking.ranked.reserve(named.size() + ranked.size());
  for (const std::size_t row : named) ranking.ranked.push_back(file_name_hit(scores, row));
  for (const std::size_t row : ranked) ranking.ranked.push_back(ranked_file(scores, row));
  return ranking;
}

Result<std::vector<RankedFile>> lookup_best_concern_files(sqlite::Connection& db, ConcernSnapshotCache& snapshots,
                                                          std::string_view query, std::size_t count) {
  auto scored = score_concern_rows(db, snapshots, query, kMaxRankingTokens);
  if (!scored.ok()) return Err(scored.error());
  const ConcernScores& scores = *scored;
  std::vector<RankedFile> best;
  std::set<std::size_t> named_rows;
  for (const std::size_t row : file_name_hits(scores, query)) {
    if (best.size() == count) return best;
    named_rows.insert(row);
    best.push_back(file_name_hit(scores, row));
  }
  std::vector<std::size_t> ranked;
  for (const std::size_t row : scores.scored) {
    if (scores.scores[row] > 0 && scores.row(row).path_size > 0 && !named_rows.contains(row)) ranked.push_back(row);
  }
  const std::size_t room = count - best.size();
  const auto best_end = ranked.begin() + static_cast<std::ptrdiff_t>(std::min(room, ranked.size()));
  std::partial_sort(ranked.begin(), best_end, ranked.end(), BetterRow{scores});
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
