#pragma once
// Where a ledger path lands on disk. Ledger rows come from the window and from the
// store file, so before an undo writes a recorded text back, the path is resolved
// under the workspace root and refused when it would leave it ("..", or a symbolic
// link that points outside).

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::brain {

// The error text for a ledger path that does not name a file inside the workspace.
std::string mutation_path_outside_workspace_error();

// The file a ledger path names under `workspace_root` ("/src/app.ts" -> <root>/src/app.ts).
// Fails for an empty path, a ".." segment, a NUL byte, or a path whose existing part
// resolves (through symbolic links) outside the root.
Result<std::filesystem::path> resolve_ledger_path_in_workspace(const std::filesystem::path& workspace_root,
                                                               std::string_view ledger_path);

}  // namespace quorvex::brain
