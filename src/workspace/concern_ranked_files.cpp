#include "workspace/concern_ranked_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <system_error>
#include <unordered_set>

#include "paths/jailed_folder.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "workspace/concern_ranking.h"
#include "workspace/index_paths.h"
#include "workspace/index_reindex.h"
#include "workspace/index_row_reads.h"
#include "workspace/index_store.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

bool store_exists(const fs::path& store_file) {
  std::error_code error;
  const fs::file_status status = fs::status(store_file, error);
  return !error && fs::exists(status);
}

std::string seen_key(std::string_view path) {
  std::string key = ascii_lower(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// The mention's prompt path when the root holds a regular file of that name (links followed), looked up
// through the root's open descriptor: a query's mentions and their tried extensions are names beneath one
// folder, which is then found once rather than for every name.
void push_existing_mention(const fs::path& root, int root_fd, const std::string& mention,
                           std::vector<std::string>& out) {
  struct stat status {};
  if (root_fd < 0 || ::fstatat(root_fd, mention.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) return;
  std::string prompt = to_prompt_path(root, mention);
  if (prompt.empty() || std::find(out.begin(), out.end(), prompt) != out.end()) return;
  out.push_back(std::move(prompt));
}

}  // namespace

Result<RankedFiles> list_concern_ranked_files(ConcernSnapshotCache& snapshots, const fs::path& root,
                                              const fs::path& store_file, std::string_view query,
                                              std::size_t limit) {
  const std::string clipped = clip_lookup_text(query);
  RankedFiles files;
  if (!store_exists(store_file)) return files;
  // This thread alone steps through tens of thousands of rows: no lock around each call.
  auto best = [&]() -> Result<std::vector<RankedFile>> {
    auto opened = snapshots.connections().lend(store_file);
    if (!opened.ok()) return Err(opened.error());
    const std::size_t count = limit == 0 ? kDefaultRankedLimit : std::min(limit, kMaxRankedLimit);
    return lookup_best_concern_files(**opened, snapshots, clipped, count);
  }();
  if (!best.ok()) return Err(best.error());
  for (RankedFile& entry : *best) {
    entry.path = to_prompt_path(root, entry.path);  // never empty for a path that is not
    files.core.push_back(std::move(entry));
  }
  pin_mentioned_files(root, store_file, clipped, files);
  return files;
}

void pin_mentioned_files(const fs::path& root, const fs::path& store_file, std::string_view query,
                         RankedFiles& files) {
  static constexpr std::string_view kTriedExtensions[] = {"md", "mdx", "txt", "ts", "tsx",
                                                          "js", "jsx", "json", "rs", "py"};
  const std::vector<std::string> mentions = extract_path_mentions(query);
  if (mentions.empty()) return;
  std::unordered_set<std::string> seen;
  for (const RankedFile& file : files.core) seen.insert(seen_key(file.path));
  const paths::UniqueFd root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::vector<RankedFile> pinned;
  for (const std::string& raw : mentions) {
    std::string_view trimmed_mention = trim_white_space(raw);
    while (!trimmed_mention.empty() && trimmed_mention.front() == '/') trimmed_mention.remove_prefix(1);
    const std::string mention(trimmed_mention);
    if (mention.empty() || mention.find("..") != std::string::npos) continue;
    std::vector<std::string> candidates;
    push_existing_mention(root, root_fd.get(), mention, candidates);
    if (mention.find('.') == std::string::npos) {
      for (std::string_view extension : kTriedExtensions) {
        push_existing_mention(root, root_fd.get(), mention + "." + std::string(extension), candidates);
      }
    }
    for (std::string& candidate : candidates) {
      if (!seen.insert(seen_key(candidate)).second) continue;
      (void)reindex_workspace_path(root, store_file, candidate, true);  // pinned even when this fails
      pinned.push_back({std::nullopt, std::move(candidate), kPinnedFileScore});
    }
  }
  if (pinned.empty()) return;
  pinned.insert(pinned.end(), std::make_move_iterator(files.core.begin()),
                std::make_move_iterator(files.core.end()));
  files.core = std::move(pinned);
}

Result<RankedFilesWithCount> find_files_with_index_count(ConcernSnapshotCache& snapshots, const fs::path& root,
                                                         const fs::path& store_file, std::string_view query,
                                                         std::size_t limit) {
  auto files = list_concern_ranked_files(snapshots, root, store_file, query, limit);
  if (!files.ok()) return Err(files.error());
  RankedFilesWithCount result{std::move(*files), 0};
  if (!store_exists(store_file)) return result;
  auto opened = snapshots.connections().lend(store_file);
  if (!opened.ok()) return Err(opened.error());
  auto count = read_row_count(**opened, CountedTable::kSourceFiles);
  if (count.ok()) result.indexed_file_count = *count;
  return result;
}

}  // namespace quorvex::workspace
