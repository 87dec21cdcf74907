#include "workspace/workspace_file_rank.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "support/text_clip.h"
#include "workspace/concern_ranked_files.h"
#include "workspace/concern_ranking.h"
#include "workspace/import_graph.h"
#include "workspace/index_paths.h"
#include "workspace/index_store.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxStyles = 5;
constexpr std::size_t kStyleSeeds = 3;
constexpr double kRelatedShare = 0.4;

std::optional<std::uint64_t> known_lines(std::int64_t lines) {
  if (lines > 0) return static_cast<std::uint64_t>(lines);
  return std::nullopt;
}

// Same path; or sharing at least two fifths of the longer path's leading
// components; or one stem inside the other.
bool related_to(const std::string& path, const std::string& top) {
  if (path == top) return true;
  const std::vector<std::string> a = split_path_components(path);
  const std::vector<std::string> b = split_path_components(top);
  if (!a.empty() && !b.empty()) {
    std::size_t shared = 0;
    while (shared < a.size() && shared < b.size() && a[shared] == b[shared]) ++shared;
    if (static_cast<double>(shared) / static_cast<double>(std::max(a.size(), b.size())) >= kRelatedShare) return true;
  }
  const std::string stem_a = path_stem(path);
  const std::string stem_b = path_stem(top);
  if (stem_a.empty() || stem_b.empty()) return false;
  return stem_a.find(stem_b) != std::string::npos || stem_b.find(stem_a) != std::string::npos;
}

std::vector<RankedFile> related_styles(const ConcernRanking& ranking, const std::vector<RankedFile>& style_entries) {
  std::vector<RankedFile> styles;
  if (style_entries.empty()) return styles;
  const std::string& top = style_entries.front().path;
  std::unordered_map<std::string, double> scores;
  for (const RankedFile& entry : style_entries) scores.emplace(entry.path, entry.score);
  std::unordered_set<std::string> taken;
  for (const ConcernRow& row : ranking.rows) {
    if (!is_stylesheet_path(row.path) || !related_to(row.path, top) || !taken.insert(row.path).second) continue;
    const auto score = scores.find(row.path);
    styles.push_back({known_lines(row.line_count), row.path, score == scores.end() ? 0.0 : score->second});
  }
  std::sort(styles.begin(), styles.end(), [](const RankedFile& a, const RankedFile& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.path < b.path;
  });
  if (styles.size() > kMaxStyles) styles.resize(kMaxStyles);
  return styles;
}

void render_prompt_paths(const fs::path& root, std::vector<RankedFile>& files) {
  std::vector<RankedFile> shown;
  for (RankedFile& file : files) {
    file.path = to_prompt_path(root, file.path);
    if (!file.path.empty()) shown.push_back(std::move(file));
  }
  files = std::move(shown);
}

bool rank_store_exists(const fs::path& store_file) {
  std::error_code error;
  const fs::file_status status = fs::status(store_file, error);
  return !error && fs::exists(status);
}

}  // namespace

std::size_t ranked_base_count(std::size_t total) {
  if (total < 5) return std::max<std::size_t>(total, 1);
  return std::max<std::size_t>(total - (2 * total) / 5, 1);
}

Result<RankedFiles> rank_workspace_files(ConcernSnapshotCache& snapshots, const fs::path& root,
                                         const fs::path& store_file, std::string_view query, std::size_t limit) {
  const std::string clipped = clip_lookup_text(query);
  RankedFiles result;
  if (!rank_store_exists(store_file)) return result;
  // This thread alone steps through tens of thousands of rows: no lock around each call.
  auto opened = snapshots.connections().lend(store_file);
  if (!opened.ok()) return Err(opened.error());
  sqlite::Connection& db = **opened;
  auto looked_up = lookup_concern_ranking(db, snapshots, clipped);
  if (!looked_up.ok()) return Err(looked_up.error());
  const ConcernRanking& ranking = *looked_up;

  if (!ranking.ranked.empty()) {
    const std::size_t total = std::min(limit == 0 ? kDefaultRankedLimit : limit, kMaxRankedLimit);
    const std::size_t base = ranked_base_count(total);
    std::vector<RankedFile> style_entries;
    std::vector<RankedFile> code_entries;
    for (const RankedFile& entry : ranking.ranked) {
      (is_stylesheet_path(entry.path) ? style_entries : code_entries).push_back(entry);
    }
    result.styles = related_styles(ranking, style_entries);

    const std::size_t base_taken = std::min(base, code_entries.size());
    result.core.assign(code_entries.begin(), code_entries.begin() + static_cast<std::ptrdiff_t>(base_taken));
    std::set<std::string> included;
    for (const RankedFile& file : result.core) included.insert(file.path);
    std::vector<RankedFile> seeds = result.core;
    for (std::size_t i = 0; i < std::min(kStyleSeeds, style_entries.size()); ++i) seeds.push_back(style_entries[i]);

    std::unordered_map<std::string, std::int64_t> line_counts;
    std::unordered_set<std::string> indexed;
    for (const ConcernRow& row : ranking.rows) {
      line_counts.emplace(row.path, row.line_count);
      indexed.insert(row.path);
    }
    std::unordered_map<std::string, double> ranked_scores;
    for (const RankedFile& entry : code_entries) ranked_scores.emplace(entry.path, entry.score);

    auto graph = resolve_file_imports(db, indexed);
    if (!graph.ok()) return Err(graph.error());
    std::set<std::string> seed_set;
    for (const RankedFile& seed : seeds) seed_set.insert(seed.path);
    std::map<std::string, ImportCandidate> candidates;
    for (const RankedFile& seed : seeds) {
      const auto imports = graph->imports.find(seed.path);
      if (imports != graph->imports.end() && imports->second.size() <= 4) {
        for (const std::string& imported : imports->second) {
          if (seed_set.count(imported)) continue;
          ImportCandidate& candidate = candidates[imported];
          candidate.score = std::max(candidate.score, seed.score);
          candidate.count += 1;
          candidate.kind = std::max(candidate.kind, 2);
        }
      }
      spread_import_scores(seed.path, seed.score, graph->imported_by, seed_set, candidates, true);
    }
    std::vector<std::pair<std::string, ImportCandidate>> ordered(candidates.begin(), candidates.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      if (a.second.kind != b.second.kind) return a.second.kind > b.second.kind;
      if (a.second.score != b.second.score) return a.second.score > b.second.score;
      if (a.second.count != b.second.count) return a.second.count > b.second.count;
      return a.first < b.first;
    });
    for (const auto& [path, candidate] : ordered) {
      if (result.core.size() >= total) break;
      if (included.count(path) || is_stylesheet_path(path) || !indexed.count(path)) continue;
      included.insert(path);
      const auto ranked = ranked_scores.find(path);
      result.core.push_back({known_lines(line_counts[path]), path,
                             ranked == ranked_scores.end() ? candidate.score : ranked->second});
    }
    for (std::size_t i = base_taken; i < code_entries.size() && result.core.size() < total; ++i) {
      if (included.insert(code_entries[i].path).second) result.core.push_back(code_entries[i]);
    }
    render_prompt_paths(root, result.core);
    render_prompt_paths(root, result.styles);
  }
  pin_mentioned_files(root, store_file, clipped, result);
  result.periphery_count = 0;
  return result;
}

}  // namespace quorvex::workspace
