#pragma once
// Folding tool results into a CURRENT VERSIONS deposit: sealing one inspected path from the blocks of a
// workspace read, the canonical form sealed blocks are deposited in, the paths a round's file mutations
// changed, and the deferred blocks of a round's inspect and terminal results.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "records/current_versions_deposit.h"
#include "agent/core/round/file_seat.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The block's members in the sealed form (records::SealedBlock; nothing else of the block); none without a
// path.
std::optional<records::SealedBlock> read_sealed_block(const Json& block);

// Seals one path from a read's blocks into one complete-file block. A path the coverage map already holds
// complete gives "complete" with nothing sealed. Otherwise a complete-file block of the path is sealed as it
// is; else its whole-file material (complete, full-file chunks, or numbered ranges) is joined in line order
// into one block of lines 1 to the file's line count. With nothing to seal the status comes from the
// inspection's reason and status ("directory", "empty", "missing"; "oversized" for a file found too large
// to read, which the model reads in pages through the terminal), else "complete" when the read returned
// blocks for the path, else "missing".
wire::InspectSeat update_current_versions(std::string_view path, const std::vector<Json>& blocks,
                                          const std::optional<Json>& coverage,
                                          const std::optional<Json>& inspection);

// The normalised path then file path of every changed file (changed_files.h) of a round's "mutation"
// results, each once, in order of first sight (whether the mutation succeeded is not looked at).
std::vector<std::string> edit_changed_paths(std::span<const ToolResult> results);

// True when one of a round's "mutation" results has no error text and changed a file by a create or an
// edit.
bool round_created_or_edited(std::span<const ToolResult> results);

// Deposits the "deferredDepositBlocks" of a round's "terminal" and "inspect" results (wire kinds
// trimmed), in order; nothing happens when there are none.
void deposit_deferred_blocks(records::CurrentVersionsDeposit& deposit, std::span<const ToolResult> results);

}  // namespace quorvex::tools
