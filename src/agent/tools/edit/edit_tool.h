#pragma once
// The family of the file edits: a new file, exact-text edits, and text inserted before or after exact text
// (taken wherever the exact-text edits are offered). Edits in a row run as one batch, approved together.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& edit_tool_family();

}  // namespace quorvex::tools
