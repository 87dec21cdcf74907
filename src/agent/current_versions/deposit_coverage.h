#pragma once
// What a CURRENT VERSIONS deposit covers, per normalised path: the coverage map (whether the deposit holds
// the whole file, and how far its ranged bodies reach) and the fingerprint each path was deposited with.

#include <map>
#include <string>

#include "support/json.h"
#include "records/current_versions_deposit.h"

namespace quorvex::tools {

// Path -> {"complete", "contiguous", "coveredEnd", "covered_end_line", "totalLines" (null when unknown)},
// keys in byte order. Blocks are taken per entry path (the blocks' own paths are not consulted), or from
// the listed "blocks" when there are no entries. Ranged bodies are contiguous when they run from line
// 1 without gap or overlap; the file is complete when a complete-file block is held, or when contiguous
// bodies reach the known line count. A path with neither a ranged body nor a complete-file block has no
// record.
Json merge_current_versions_entries(const records::CurrentVersionsDeposit& deposit);

// Path -> the first non-empty fingerprint among its blocks: the entries' blocks, else (when that finds
// none) the listed blocks by their own paths.
std::map<std::string, std::string> current_versions_blocks_by_path(const records::CurrentVersionsDeposit& deposit);

}  // namespace quorvex::tools
