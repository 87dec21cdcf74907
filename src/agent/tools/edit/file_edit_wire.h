#pragma once
// The text the model reads for a successful file-mutation result (its tool wire): which files were created
// or edited, a line count per created file, a diff per edited file, whether CURRENT VERSIONS holds them,
// the edits that failed to apply, the file checks and the host toolchains. The result object itself never
// reaches the model.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools::wire {

// None when the result's "completedChanges" give no record with a path (whatever else the result holds).
// `deposited_paths` are the paths the caller's CURRENT VERSIONS deposit holds (or none). The members are
// read as an edit result's answer (edit::read_edit_answer).
std::optional<std::string> mint_file_edit_wire(const Json& result,
                                               const std::vector<std::string>& deposited_paths);
// The same of a tool result, read from its typed answer (edit::EditAnswerOf, edit_answer_records.h); its
// created files' line counts those of its confirmation (write_confirmation.h), the round's or the one it was
// read in with.
std::optional<std::string> mint_file_edit_wire(const ToolResult& result,
                                               const std::vector<std::string>& deposited_paths);

}  // namespace quorvex::tools::wire
