#pragma once
// The CURRENT VERSIONS sections a read or edit result carries for its files.

#include <optional>
#include <string>

#include "support/json.h"

namespace quorvex::tools::wire {

// The CURRENT VERSIONS sections of the result's blocks: "deferredDepositBlocks" when a non-empty array,
// else "depositBlocks" when a non-empty array, else "resultFileBlocks"; none when nothing renders.
std::optional<std::string> collect_deposit_blocks(const Json& result);

}  // namespace quorvex::tools::wire
