#pragma once
// Small routines over lists of workspace paths, which reach the tools and the
// workspace index in several spellings (backslashes, leading slashes, blanks).
// Each list routine gives one result per element, in input order, unless its
// comment says otherwise.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

// The text with every backslash turned into "/", byte for byte (same length).
std::string slashes_for_backslashes(std::string_view path);

// The relative form of a path: trimmed, backslashes as "/", leading slashes removed.
std::string normalize_rel_path(std::string_view path);
std::vector<std::string> normalize_rel_paths(const std::vector<std::string>& paths);

// Per path, the folder part of its relative form: the text before its last "/",
// empty for a path without one (a file at the root, a blank path).
std::vector<std::string> parent_folders(const std::vector<std::string>& paths);

struct FileNameAndStem {
  std::string name;  // the text after the last "/", the whole path without one
  std::string stem;  // the name up to its last "."; a name without one, or only a leading one, whole
};
std::vector<FileNameAndStem> file_names_and_stems(const std::vector<std::string>& paths);

// Copies of the first entries, at most `limit` of them.
template <class Entry>
std::vector<Entry> first_ranked_entries(const std::vector<Entry>& entries, std::size_t limit) {
  const std::size_t count = std::min(limit, entries.size());
  return std::vector<Entry>(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
}

// Per position, the entry at that position; a position past the end names the
// last entry. An empty entry list gives an empty result.
template <class Entry>
std::vector<Entry> entries_at_positions(const std::vector<Entry>& entries,
                                        const std::vector<std::size_t>& positions) {
  std::vector<Entry> out;
  if (entries.empty()) return out;
  out.reserve(positions.size());
  for (const std::size_t position : positions) out.push_back(entries[std::min(position, entries.size() - 1)]);
  return out;
}

}  // namespace quorvex
