#pragma once
// The token rows of many files gathered in memory and written at once, in the
// order of the token table's key (token, then file number), with each token's
// document frequency beside them. A full build hands every file's tokens here
// instead of writing them file by file: rows written in key order only ever
// append to the table, so each row costs the same however large the store
// grows, and no index is sorted after them.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::workspace {

class ConcernTokenBatch {
 public:
  // Rows a writer holds before it writes them (8 bytes each, twice that while they
  // are put in order: about 128 MB), so that a very large workspace's build does
  // not hold all its rows at once. Rows of a later write go in among those written
  // before: correct, but no longer only appended.
  static constexpr std::size_t kRowsHeld = std::size_t{8} << 20;

  // The file's term frequencies by token. Files are best added in the order of
  // their numbers: a token's rows are written in the order they were added.
  void add_file(std::int64_t file_id, const std::map<std::string_view, std::int64_t>& frequencies);

  // Writes the rows gathered so far into workspace_file_tokens and adds their
  // counts to workspace_token_df, then holds nothing. Runs on the caller's
  // connection inside the caller's transaction.
  Status write(sqlite::Connection& db);

  std::size_t row_count() const { return added_.size(); }
  bool full() const { return added_.size() >= kRowsHeld; }

 private:
  // One token row as added: the token's number and its term frequency, the rows
  // of one file after another (file_starts_ marks where each begins).
  struct Added {
    std::uint32_t token;
    std::uint32_t tf;
  };
  // A place of the open-addressed table of tokens: the token's hash (0 when the
  // place is free), its number, and its text when that fits, so that finding a
  // known token mostly reads one place and nothing else.
  struct Place {
    std::uint64_t hash = 0;
    std::uint32_t number = 0;
    std::uint32_t length = 0;
    char text[16] = {};
  };

  std::uint32_t number_of(std::string_view token);
  void grow_places();

  std::vector<Place> places_;        // a power of two of them, at most half taken
  std::vector<std::string> tokens_;  // by token number
  std::vector<Added> added_;         // appended in order: no scattered writes while files are read
  std::vector<std::size_t> file_starts_;
  std::vector<std::int64_t> file_ids_;
};

}  // namespace quorvex::workspace
