#pragma once
// The rows of workspace_file_concern (every indexed file's number, store path,
// token and line counts) as one read-only snapshot: the paths back to back in one
// text, the rows in the order of their numbers. Reading every file's row is most
// of a ranked lookup's work in a large workspace, so the snapshot of a store is
// kept between lookups (concern_snapshot_cache.h) for as long as the store's
// concern stamp (a random number its triggers renew with every change of those
// rows) stays the same.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::workspace {

class ConcernFileRows {
 public:
  struct Row {
    std::size_t path_start = 0;  // in the path text
    std::size_t path_size = 0;
    std::int64_t token_count = 0;
    std::int64_t line_count = 0;
    std::int64_t file_id = 0;
  };

  // Reads every row, in the order of the files' numbers.
  static Result<std::shared_ptr<const ConcernFileRows>> read(sqlite::Connection& db);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const Row& row(std::size_t position) const { return rows_[position]; }
  std::string_view path(std::size_t position) const {
    return std::string_view(path_text_).substr(rows_[position].path_start, rows_[position].path_size);
  }
  // The sum of the token counts (negative ones as 0).
  double token_total() const { return token_total_; }
  // The position of the file numbered `file_id`, looked for from `from` on (the
  // rows are in the order of their numbers), or npos.
  std::size_t find_file(std::int64_t file_id, std::size_t from = 0) const;

  // A token's rows (of files held here), in the order of the files' numbers, as read for an earlier lookup
  // under the same stamp; kept for up to kMaxKeptTokenRows rows in all.
  struct TokenRow {
    std::uint32_t position = 0;
    std::uint32_t tf = 0;  // term frequencies are below 2^32: files over 2 MiB have no token rows
  };
  using TokenRows = std::vector<TokenRow>;
  static constexpr std::size_t kMaxKeptTokenRows = std::size_t{1} << 21;
  std::shared_ptr<const TokenRows> kept_token_rows(const std::string& token) const;
  void keep_token_rows(const std::string& token, std::shared_ptr<const TokenRows> rows) const;

 private:
  std::string path_text_;
  std::vector<Row> rows_;
  double token_total_ = 0;

  mutable std::mutex token_mutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<const TokenRows>> token_rows_;
  mutable std::size_t kept_token_row_count_ = 0;
};

}  // namespace quorvex::workspace
