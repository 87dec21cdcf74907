#pragma once
// The ARCHITECTURE CHECK section of a file-edit result: one line per automatic check of a changed file.

#include <string>
#include <vector>

#include "brain/file_check_entry.h"

namespace quorvex::tools::wire {

// "━━━ ARCHITECTURE CHECK ━━━", then per check "<path> — <label, else kind>: passed|failed" with a failed
// check's non-empty detail on a line of its own; empty for no checks.
std::string render_architecture_check_text(const std::vector<brain::FileCheckEntry>& checks);

}  // namespace quorvex::tools::wire
