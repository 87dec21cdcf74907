#pragma once
// The entries of a CURRENT VERSIONS deposit (records/current_versions_deposit.h): the paths it holds, aging,
// keeping by path and depositing bodies by path. Whenever the entries change, the derived lists follow them
// and a stored "renderedContent" is dropped. Operations never fail: blocks or entries without a usable path
// are skipped. Paths are compared normalised (paths::rooted_path_form_or_empty).

#include <optional>
#include <string>
#include <vector>

#include "records/current_versions_deposit.h"

namespace quorvex::tools {

// The normalised non-empty stored "paths" texts; when none, the entries' paths (duplicates kept).
std::vector<std::string> collect_current_versions_paths(const records::CurrentVersionsDeposit& deposit);

// One aging step: each entry's "retainWakes" (a missing one ages to 5) drops by one, and an entry that
// reaches 0 or less is dropped.
void age_current_versions_entries(records::CurrentVersionsDeposit& deposit);

// Sets the entries; the lists are then derived from them and "renderedContent" goes.
void store_current_versions_entries(records::CurrentVersionsDeposit& deposit, std::vector<records::DepositEntry> entries);

// Keeps only the entries of the listed paths (every entry of such a path); an empty list, or a deposit
// without entries, gives the empty deposit.
void retain_current_versions_paths(records::CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths);
// The same, except that a list without a usable path changes nothing.
void keep_current_versions_paths(records::CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths);
// The first entry of each listed path, in list order (each path once); an empty list, or a deposit
// without entries, gives the empty deposit.
void order_current_versions_paths(records::CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths);

// Inserts or replaces bodies by path: a new path gets an entry; a block with the key of a held block
// replaces it in place; a complete-file block replaces the ranged ones; a ranged block never lands over a
// complete file, and ranged bodies of source files are never deposited. A touched entry is written anew
// with "retainWakes" 6 and the first fingerprint of its blocks.
void upsert_current_versions_entries(records::CurrentVersionsDeposit& deposit, std::vector<records::DepositBlock> blocks);

}  // namespace quorvex::tools
