#include "workspace/concern_file_rows.h"

#include <algorithm>
#include <mutex>

namespace quorvex::workspace {

Result<std::shared_ptr<const ConcernFileRows>> ConcernFileRows::read(sqlite::Connection& db) {
  auto statement = db.prepare(
      "SELECT file_id, file_path, token_count, line_count FROM workspace_file_concern ORDER BY file_id");
  if (!statement.ok()) return Err(statement.error());
  auto rows = std::make_shared<ConcernFileRows>();
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    const std::string_view path = statement->column_text_view(1);
    const std::int64_t token_count = statement->column_int64(2);
    rows->rows_.push_back(
        {rows->path_text_.size(), path.size(), token_count, statement->column_int64(3), statement->column_int64(0)});
    rows->path_text_.append(path);
    rows->token_total_ += static_cast<double>(std::max<std::int64_t>(token_count, 0));
  }
  // The kept token rows hold positions in 32 bits; no workspace has four billion files.
  if (rows->rows_.size() >= 0xffffffffu) return Err("too many indexed files");
  return std::shared_ptr<const ConcernFileRows>(std::move(rows));
}

std::size_t ConcernFileRows::find_file(std::int64_t file_id, std::size_t from) const {
  // A token's rows ask for files in the order of their numbers, most a short way after the last one:
  // steps of growing length from `from` bound the range searched, so a row costs the log of its gap.
  std::size_t low = from;
  std::size_t step = 1;
  std::size_t high = from;
  while (high < rows_.size() && rows_[high].file_id < file_id) {
    low = high + 1;
    high = from + step;
    step *= 2;
  }
  const auto begin = rows_.begin() + static_cast<std::ptrdiff_t>(std::min(low, rows_.size()));
  const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(std::min(high + 1, rows_.size()));
  const auto found = std::lower_bound(begin, end, file_id, [](const Row& row, std::int64_t id) { return row.file_id < id; });
  if (found == end || found->file_id != file_id) return std::string_view::npos;
  return static_cast<std::size_t>(found - rows_.begin());
}

std::shared_ptr<const ConcernFileRows::TokenRows> ConcernFileRows::kept_token_rows(const std::string& token) const {
  std::lock_guard lock(token_mutex_);
  const auto found = token_rows_.find(token);
  return found == token_rows_.end() ? nullptr : found->second;
}

void ConcernFileRows::keep_token_rows(const std::string& token, std::shared_ptr<const TokenRows> rows) const {
  std::lock_guard lock(token_mutex_);
  if (kept_token_row_count_ + rows->size() > kMaxKeptTokenRows) return;
  if (token_rows_.emplace(token, rows).second) kept_token_row_count_ += rows->size();
}

}  // namespace quorvex::workspace
