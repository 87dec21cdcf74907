#pragma once
// The stored form of a CURRENT VERSIONS deposit (records/current_versions_deposit.h), read where it enters the
// wing and written where it leaves: a JSON object with "entries" (one per file path: "path", "blocks",
// "retainWakes" and, when a block had one, "contentFingerprint"), "paths" and "blocks" derived from the
// entries (rewritten whenever they change, a stored "renderedContent" then dropped) and any other members,
// which stay. Reading then writing a stored deposit gives its bytes back.

#include <optional>
#include <vector>

#include "agent/core/deposit_block_json.h"
#include "support/json.h"
#include "records/current_versions_deposit.h"

namespace quorvex::tools {

// None for anything but an object.
std::optional<records::CurrentVersionsDeposit> read_current_versions_deposit(const Json& stored);
std::optional<records::CurrentVersionsDeposit> read_current_versions_deposit(const std::optional<Json>& stored);
Json write_current_versions_deposit(const records::CurrentVersionsDeposit& deposit);
std::optional<Json> write_current_versions_deposit(const std::optional<records::CurrentVersionsDeposit>& deposit);

}  // namespace quorvex::tools
