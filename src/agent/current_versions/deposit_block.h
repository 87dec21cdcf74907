#pragma once
// A CURRENT VERSIONS block as the model is shown it and as the seal orders and picks the blocks of a read.
// A block's members are read as agent/core/deposit_block_json.h reads them.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/deposit_block_json.h"
#include "agent/current_versions/current_versions_block.h"
#include "support/json.h"

namespace quorvex::tools {

// The block as CURRENT VERSIONS shows it: its normal path, the flags above and "webResearch" and
// "terminalOutput" (each true only when the boolean true), its range and line count, and its body (not
// read for a block without a usable path).
CurrentVersionsBlock read_current_versions_block(const Json& block);
// The same of a block held: its members as read_deposit_block read them.
CurrentVersionsBlock current_versions_block_of(const records::DepositBlock& block);
// Each element of an array read so; none for anything else.
std::vector<CurrentVersionsBlock> read_current_versions_blocks(const Json& blocks);

// The order of sealing (and of coverage, deposit_coverage.h): by start, blocks without a numeric start
// first; stable.
void sort_blocks_by_start(std::vector<Json>& blocks);

// True for files whose bodies are only deposited whole: source files by extension or by name. Markdown
// and JSON files never are.
bool is_sealable_source_path(std::string_view path);

}  // namespace quorvex::tools
