#pragma once
// The record of an edit call's writes for the workspace mutation ledger (brain/mutation_ledger.h),
// in the form the ledger takes: per file the path, whether it was created or changed, and its whole
// text before and after, byte for byte, so an undo writes the very bytes back. Each bound folder
// has its own brain store, so a call's writes give one record per folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools::edit {

struct LedgerRecord {
  std::filesystem::path root;  // the bound folder whose brain store keeps it
  Json edit;                   // {"id", "threadId", "toolCallId", "toolName", "files": [...]}
};

// The records of the writes, one per bound folder in the order first written, each with the
// given id; "threadId" only when the thread id is not blank. A file entry has "path", "operation"
// ("create" for a file that did not exist, else "modify"), "beforeContent" and "afterContent".
std::vector<LedgerRecord> edit_ledger_records(std::string_view mutation_id, const ToolCall& call,
                                                  const std::vector<FileWrite>& writes,
                                                  const std::optional<std::string>& thread_id);

}  // namespace quorvex::tools::edit
