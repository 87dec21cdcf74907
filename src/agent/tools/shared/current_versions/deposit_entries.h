#pragma once
// The entries of a CURRENT VERSIONS deposit: the deposit of sealed file bodies that the coding agent, the
// Roduzazed driver and every chat turn read as filesystem truth.
//
// A deposit is a JSON object: "entries" (one per file path: "path", "blocks", "retainWakes" and, when a
// block had one, "contentFingerprint"), with "paths" and "blocks" derived from the entries and rewritten
// whenever they change (a stored "renderedContent" is then dropped); other members stay. The empty deposit
// holds the three arrays empty. Operations never fail: members of the wrong type count as missing, and
// blocks or entries without a usable path are skipped. Paths are compared normalised
// (paths::rooted_path_form_or_empty).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// The agings an entry survives after it was last deposited.
inline constexpr std::int64_t kRetainWakes = 6;

// An entry as every deposit operation writes it.
struct DepositEntry {
  std::string path;  // normalised
  Json blocks = Json::array();
  std::int64_t retain_wakes = kRetainWakes;
  std::string content_fingerprint;  // the first one of its blocks; empty when none has one
};

// {"blocks", "contentFingerprint" (when there is one), "path", "retainWakes"}; the blocks are moved, not
// copied.
Json write_deposit_entry(DepositEntry entry);

// The members of a deposit and of its entries, read the same way by every operation: each array only
// when it is one, else none.
const Json* deposit_entry_list(const Json& deposit);   // "entries"
const Json* deposit_block_list(const Json& deposit);   // "blocks" (derived from the entries)
const Json* deposit_path_list(const Json& deposit);    // "paths" (derived from the entries)
const Json* deposit_entry_blocks(const Json& entry);   // an entry's "blocks"
// The entry's "path" as stored when it is a string; none otherwise.
const std::string* deposit_entry_stored_path(const Json& entry);
// Its normalised form; empty when it has none.
std::string deposit_entry_path(const Json& entry);
// The entry's own "contentFingerprint" member, whatever its type; none when absent.
const Json* deposit_entry_fingerprint(const Json& entry);
// "retainWakes" when it is an integer that fits 64 signed bits (a float does not count).
std::optional<std::int64_t> deposit_entry_retain_wakes(const Json& entry);

// {"blocks": [], "entries": [], "paths": []}.
Json empty_current_versions();

// The normalised non-empty "paths" strings; when none, the entries' "path" strings (duplicates kept).
std::vector<std::string> collect_current_versions_paths(const Json& deposit);

// One aging step: each entry's "retainWakes" (a 64-bit integer; anything else counts as missing, which
// ages to 5) drops by one, and an entry that reaches 0 or less is dropped.
void age_current_versions_entries(Json& deposit);

// Sets "entries", the derived "paths" and "blocks", and removes "renderedContent"; a deposit that is not an
// object is left alone.
void store_current_versions_entries(Json& deposit, std::vector<Json> entries);

// Keeps only the entries of the listed paths (every entry of such a path); an empty list, or a deposit
// without entries, gives the empty deposit.
void retain_current_versions_paths(Json& deposit, const std::vector<std::string>& paths);
// The same, except that a list without a usable path changes nothing.
void keep_current_versions_paths(Json& deposit, const std::vector<std::string>& paths);
// The first entry of each listed path, in list order (each path once); an empty list, or a deposit
// without entries, gives the empty deposit.
void order_current_versions_paths(Json& deposit, const std::vector<std::string>& paths);

// Inserts or replaces bodies by path: a new path gets an entry; a block with the key of a held block
// replaces it in place; a complete-file block replaces the ranged ones; a ranged block never lands over a
// complete file, and ranged bodies of source files are never deposited. A touched entry is written anew
// with "retainWakes" 6 and the first fingerprint of its blocks.
void upsert_current_versions_entries(Json& deposit, const std::vector<Json>& blocks);

}  // namespace quorvex::tools
