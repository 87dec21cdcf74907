#pragma once
// CURRENT VERSIONS as the model reads it: the whole deposit under its title, the rendered size of each
// entry (for trimming a request that is over its size cap), and the refresh that folds new bodies into a
// held deposit and keeps its rendered text. One block's FILE section is render_current_versions_entry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/current_versions_deposit.h"

namespace quorvex::tools {

inline constexpr std::string_view kCurrentVersionsTitle =
    "\u2501\u2501\u2501 CURRENT VERSIONS \u2501\u2501\u2501\nSeated inspect / create / edit bodies. Use as "
    "filesystem truth.";

// An entry's blocks in render order: by start, blocks without one last; then by their "id" text; stable.
std::vector<const records::DepositBlock*> entry_blocks_in_render_order(const records::DepositEntry& entry);

// The title, then the FILE sections of the entries' blocks (each entry's blocks in render order), or, when
// those give none, of the listed "blocks" in their order, separated by blank lines. None without a section.
std::optional<std::string> render_current_versions_text(const records::CurrentVersionsDeposit& deposit);

// One entry of a deposit with its rendered size in characters and its remaining agings.
struct CurrentVersionsEntryMeasure {
  std::string path;             // normalised
  std::uint64_t rendered_chars = 0;
  std::int64_t retain_wakes = 6;  // 6 when missing or not a 64-bit integer
  bool operator==(const CurrentVersionsEntryMeasure&) const = default;
};

// The entries with a usable path, in order.
std::vector<CurrentVersionsEntryMeasure> measure_current_versions_entries(const records::CurrentVersionsDeposit& deposit);

// Folds into a held deposit and re-renders its text. Reset empties both (blocks and paths are ignored).
// Otherwise blocks are deposited (a missing deposit becomes the empty one first) and then, when a non-empty
// path list is given, the deposit is narrowed to those paths in their order (an empty list beside blocks
// keeps them); with no blocks a given path list alone narrows it, an empty one to nothing. The text is then
// the deposit's rendering, or empty. True when the text was set; with no blocks and no path list nothing
// changes.
bool refresh_current_versions(std::optional<records::CurrentVersionsDeposit>& deposit, std::string& text,
                              std::vector<records::DepositBlock> blocks, const std::optional<std::vector<std::string>>& paths,
                              bool reset);

}  // namespace quorvex::tools
