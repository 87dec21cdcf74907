#pragma once
// The review of what a window's file commands changed: each file's text before
// the window first changed it (its baseline, kept in the window's registry entry)
// compared line by line, by position, with the file's current text, answered as
// a plain-text report.

#include <string>
#include <vector>

#include "registry/window_registry.h"

namespace quorvex::workspace {

// The report: "Workspace Diffs", a summary line per changed file and, with a
// selection, the line diff of each.
std::string render_workspace_diffs(const std::vector<registry::ReviewEntry>& entries,
                                   const std::vector<std::string>& selection);

}  // namespace quorvex::workspace
