#pragma once
// The seated FILE section of one CURRENT VERSIONS block, as the model reads it:
//   ###### FILE
//   lines: ...            (when the block has a line range, or is a complete file)
//   sourceFile: /src/a.ts
//   ```ts
//   <body>
//   ```
//   ###### END FILE

#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools::wire {

// None for a block without a usable path (`path`, else `sourceFile`, else `sourceFilePath`, whichever is
// present first, as a string) and for web-research or terminal-output blocks.
std::optional<std::string> render_current_versions_entry(const Json& block);

// The sections of the blocks that render, in order, joined by a blank line; none when none renders.
std::optional<std::string> render_current_versions_blocks(const std::vector<Json>& blocks);

}  // namespace quorvex::tools::wire
