#pragma once
// Small list rules of the workspace index: how a raw word becomes a concern
// token, how import specifiers and paths are de-duplicated and limited, and the
// error texts of the Glimmerod archive step.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "support/text.h"

namespace quorvex::workspace {

// The most concern tokens one file keeps.
inline constexpr std::size_t kMaxConcernTokens = 64;

// Appends `text` unless `seen` holds it already (`seen` records it).
void push_unseen(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                 std::string_view text);

// Trims the raw word (white space, then backquotes, double and single quotes,
// then leading slashes, then white space again), lower-cases ASCII letters and
// appends it when it has 2 to 255 bytes, is no stop word or file-extension word
// and is new. Nothing happens once the list holds 64 tokens.
void push_concern_token(std::vector<std::string>& tokens, std::string_view raw_word);

// Keeps import specifiers of 3 to 240 bytes, each once.
void push_import_specifier(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                           std::string_view specifier);

// At most `limit` entries, in order, skipping entries whose trimmed path is empty
// or already seen. `path_of(entry)` gives an entry's path text.
template <class Entry, class PathOf>
std::vector<Entry> take_distinct_by_path(const std::vector<Entry>& entries,
                                         std::unordered_set<std::string>& seen, std::size_t limit,
                                         PathOf path_of) {
  std::vector<Entry> out;
  for (const Entry& entry : entries) {
    if (out.size() >= limit) break;
    std::string path = trimmed(path_of(entry));
    if (path.empty() || !seen.insert(std::move(path)).second) continue;
    out.push_back(entry);
  }
  return out;
}

// Joins the relative path (leading slashes dropped) onto the root and, when that
// names an existing entry inside the root, appends its prompt form once.
void push_existing_prompt_path(const std::filesystem::path& root, std::vector<std::string>& list,
                               std::string_view relative_path);

std::string glimmerod_create_error(const std::filesystem::path& path, const std::error_code& error);
std::string glimmerod_extract_error(const std::filesystem::path& path, const std::error_code& error);

}  // namespace quorvex::workspace
