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

#include "agent/current_versions/current_versions_block.h"

namespace quorvex::tools::wire {

// None for a block without a usable path and for web-research or terminal-output blocks.
std::optional<std::string> render_current_versions_entry(const CurrentVersionsBlock& block);
// The sections of the blocks that render, in order, joined by a blank line; none when none renders.
std::optional<std::string> render_current_versions_blocks(const std::vector<CurrentVersionsBlock>& blocks);

}  // namespace quorvex::tools::wire
