#pragma once
// Opening the application-wide snippet library `snippets.sqlite` in the shell's data folder. Every
// snippet command and snippet tool call opens its own connection and closes it at its end. A
// library that turns out not to be a database, or corrupt, is set aside and a fresh one made in its
// place; the caller is told, to tell the window.

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sqlite/set_aside.h"
#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::snippets {

inline constexpr const char* kSnippetsDbFileName = "snippets.sqlite";
// The name the library goes by in a set-aside report.
inline constexpr std::string_view kSnippetsStoreName = "snippets";

// Creates `folder` when missing, opens (or makes) `snippets.sqlite` in it with a rollback journal and
// a busy time-out of 5000 ms, and puts the schema in place.
Result<sqlite::Connection> open_snippets_db_in(const std::filesystem::path& folder);

// After opening the library in `folder` or an operation on it failed with an error of kind `failure`:
// when that is ErrorKind::kStoreDamaged and the file is damaged indeed (not a database, or corrupt),
// sets it aside as "snippets.unreadable-<ms>.sqlite" (its journal along) and reports it; nothing
// otherwise.
Result<std::optional<sqlite::SetAsideStore>> set_aside_damaged_snippets_db(const std::filesystem::path& folder,
                                                                          ErrorKind failure);

// Adopts, once, the library an earlier version kept in `legacy_folder` for the agent's snippets alone:
// its snippets are copied into the library in `folder` (one already there by its id is kept as it
// is), and the old file is set aside as "snippets.adopted-<ms>.sqlite" so that it is not read again.
// Nothing happens when there is no such file, or when the two folders are one.
Status adopt_legacy_snippets_db(const std::filesystem::path& folder, const std::filesystem::path& legacy_folder);

// Opens the library in `folder` for one call of `operation(sqlite::Connection&)` (returning a Result
// or a Status). When the library is found damaged it is set aside (added to `set_aside`) and the
// operation runs once more, on a fresh library.
template <class Operation>
auto with_sound_snippets_db(const std::filesystem::path& folder, std::vector<sqlite::SetAsideStore>& set_aside,
                            Operation&& operation)
    -> decltype(operation(std::declval<sqlite::Connection&>())) {
  using Outcome = decltype(operation(std::declval<sqlite::Connection&>()));
  auto run = [&]() -> Outcome {
    auto db = open_snippets_db_in(folder);
    if (!db.ok()) return Err(db);
    return operation(*db);
  };
  Outcome outcome = run();
  if (outcome.ok()) return outcome;
  auto aside = set_aside_damaged_snippets_db(folder, outcome.error_kind());
  if (!aside.ok()) return Err(outcome.error() + " (" + aside.error() + ")", outcome.error_kind());
  if (!aside->has_value()) return outcome;
  set_aside.push_back(std::move(**aside));
  return run();
}

}  // namespace quorvex::snippets
