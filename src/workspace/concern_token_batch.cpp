#include "workspace/concern_token_batch.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "sqlite/row_binder.h"

namespace quorvex::workspace {
namespace {

// Rows bound to one statement: one statement run writes them all through one
// cursor, which stays at the table's end between rows.
constexpr std::size_t kRowsPerStatement = 128;

std::string values_insert(std::string_view head, std::size_t columns, std::size_t rows, std::string_view tail) {
  std::string row = "(";
  for (std::size_t column = 0; column < columns; ++column) row += column == 0 ? "?" : ", ?";
  row += ")";
  std::string sql(head);
  for (std::size_t at = 0; at < rows; ++at) {
    sql += at == 0 ? " VALUES " : ", ";
    sql += row;
  }
  sql += tail;
  return sql;
}

// Writes `count` rows of `columns` values each: full statements of kRowsPerStatement rows, then one
// for the rest. `bind_row(binder, at)` adds the values of row `at`.
template <class BindRow>
Status insert_in_runs(sqlite::Connection& db, std::string_view head, std::size_t columns, std::string_view tail,
                      std::size_t count, BindRow bind_row) {
  std::size_t at = 0;
  if (count >= kRowsPerStatement) {
    auto full = db.prepare(values_insert(head, columns, kRowsPerStatement, tail));
    if (!full.ok()) return Err(full.error());
    for (; count - at >= kRowsPerStatement; at += kRowsPerStatement) {
      sqlite::RowBinder binder(*full);
      for (std::size_t row = at; row < at + kRowsPerStatement; ++row) bind_row(binder, row);
      if (auto ran = binder.run(); !ran.ok()) return ran;
    }
  }
  if (at == count) return {};
  auto rest = db.prepare(values_insert(head, columns, count - at, tail));
  if (!rest.ok()) return Err(rest.error());
  sqlite::RowBinder binder(*rest);
  for (std::size_t row = at; row < count; ++row) bind_row(binder, row);
  return binder.run();
}

}  // namespace

std::uint32_t ConcernTokenBatch::number_of(std::string_view token) {
  if ((tokens_.size() + 1) * 2 > places_.size()) grow_places();
  const std::uint64_t hash = std::hash<std::string_view>{}(token) | 1;  // 0 marks a free place
  const std::size_t mask = places_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Place& place = places_[at];
    if (place.hash == 0) {
      place.hash = hash;
      place.number = static_cast<std::uint32_t>(tokens_.size());
      place.length = static_cast<std::uint32_t>(token.size());
      if (token.size() <= sizeof place.text) std::copy(token.begin(), token.end(), place.text);
      tokens_.emplace_back(token);
      return place.number;
    }
    if (place.hash != hash || place.length != token.size()) continue;
    const std::string_view known = token.size() <= sizeof place.text
                                       ? std::string_view(place.text, token.size())
                                       : std::string_view(tokens_[place.number]);
    if (known == token) return place.number;
  }
}

void ConcernTokenBatch::grow_places() {
  std::vector<Place> old = std::move(places_);
  places_.assign(std::max<std::size_t>(old.size() * 2, 1024), Place{});
  const std::size_t mask = places_.size() - 1;
  for (const Place& place : old) {
    if (place.hash == 0) continue;
    std::size_t at = place.hash & mask;
    while (places_[at].hash != 0) at = (at + 1) & mask;
    places_[at] = place;
  }
}

void ConcernTokenBatch::add_file(std::int64_t file_id,
                                 const std::map<std::string_view, std::int64_t>& frequencies) {
  file_ids_.push_back(file_id);
  file_starts_.push_back(added_.size());
  for (const auto& [token, tf] : frequencies) {
    const std::int64_t kept = std::clamp<std::int64_t>(tf, 0, std::numeric_limits<std::uint32_t>::max());
    added_.push_back(Added{number_of(token), static_cast<std::uint32_t>(kept)});
  }
}

Status ConcernTokenBatch::write(sqlite::Connection& db) {
  // The tokens in byte order, the order of the table's text keys.
  std::vector<std::uint32_t> order(tokens_.size());
  for (std::uint32_t number = 0; number < order.size(); ++number) order[number] = number;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return tokens_[a] < tokens_[b]; });

  // The rows in key order by counting: each token's rows begin after those of the tokens before it,
  // and a token's rows keep the order in which their files were added.
  std::vector<std::size_t> counts(tokens_.size(), 0);
  for (const Added& row : added_) ++counts[row.token];
  std::vector<std::size_t> next(tokens_.size(), 0);
  std::size_t placed = 0;
  for (const std::uint32_t token : order) {
    next[token] = placed;
    placed += counts[token];
  }
  struct Row {
    std::uint32_t file;  // a position in file_ids_
    std::uint32_t tf;
  };
  std::vector<Row> rows(added_.size());
  for (std::size_t file = 0; file < file_starts_.size(); ++file) {
    const std::size_t end = file + 1 < file_starts_.size() ? file_starts_[file + 1] : added_.size();
    for (std::size_t at = file_starts_[file]; at < end; ++at) {
      rows[next[added_[at].token]++] = Row{static_cast<std::uint32_t>(file), added_[at].tf};
    }
  }
  added_.clear();
  added_.shrink_to_fit();

  // Row `at` of the list belongs to the token in order whose count it is within, stepped through once.
  std::size_t token_at = 0;
  std::size_t token_end = order.empty() ? 0 : counts[order[0]];
  const auto bind_token_row = [&](sqlite::RowBinder& binder, std::size_t at) {
    while (at == token_end) token_end += counts[order[++token_at]];
    binder.add(tokens_[order[token_at]]).add(file_ids_[rows[at].file]).add(static_cast<std::int64_t>(rows[at].tf));
  };
  if (auto written = insert_in_runs(db, "INSERT INTO workspace_file_tokens (token, file_id, tf)", 3, "", rows.size(),
                                    bind_token_row);
      !written.ok())
    return written;

  const auto bind_frequency_row = [&](sqlite::RowBinder& binder, std::size_t at) {
    const std::uint32_t token = order[at];
    binder.add(tokens_[token]).add(static_cast<std::int64_t>(counts[token]));
  };
  if (auto frequencies = insert_in_runs(db, "INSERT INTO workspace_token_df (token, df)", 2,
                                        " ON CONFLICT(token) DO UPDATE SET df = df + excluded.df", order.size(),
                                        bind_frequency_row);
      !frequencies.ok())
    return frequencies;

  places_.clear();
  tokens_.clear();
  file_starts_.clear();
  file_ids_.clear();
  return {};
}

}  // namespace quorvex::workspace
