#pragma once
// Reading and narrowing a turn's CURRENT VERSIONS value (the deposit object: `entries`, each with its `path`,
// `blocks` and `retainWakes`; top-level `blocks`, `paths` and `renderedContent`), as far as the wire cap
// needs. Paths compare in their normal form (tools::normalize_rel_path).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

struct CurrentVersionsEntrySummary {
  std::string path;               // normalised
  std::uint64_t characters = 0;   // of the entry's rendered blocks
  std::int64_t retain_wakes = 6;  // 6 when absent or not a signed 64-bit integer
};

// The entries whose `path` has a non-empty normal form, in order.
std::vector<CurrentVersionsEntrySummary> list_current_versions_entries(const Json& value);

// Keeps only the entries whose normalised path is in `paths` (empty paths and "/" there are ignored) and
// drops the top-level `renderedContent`, `paths` and `blocks`; with no entry left the value is an empty
// deposit.
void retain_current_versions_paths(Json& value, const std::vector<std::string>& paths);

// The blocks of the entries (else the top-level blocks) rendered and joined by a blank line; nothing when no
// block renders.
std::optional<std::string> render_current_versions_text(const Json& value);

// The blocks keyed by normalised path (each entry's blocks, else the top-level blocks by their own path);
// nothing when there are none.
std::optional<Json> current_versions_blocks_by_path(const Json& value);

}  // namespace quorvex::turn
