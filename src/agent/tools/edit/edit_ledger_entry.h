#pragma once
// The record of a mutation call's writes for the workspace mutation ledger (brain/mutation_ledger.h),
// in the form the ledger takes: per file the path, whether it was created or changed, and its whole
// text before and after, byte for byte, so an undo writes the very bytes back. Each bound folder
// has its own brain store, so a call's writes give one record per folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/tool_call.h"
#include "agent/tools/edit/edit_result.h"
#include "paths/rooted_path.h"
#include "records/description.h"

namespace quorvex::tools::edit {

// One file an edit wrote: {"afterContent", "beforeContent", "createdFolders", "operation", "path"},
// "createdFolders" only when the write made missing folders.
struct LedgerFile {
  paths::RootedPath path;
  std::string operation;  // "create" for a file that did not exist, else "modify"
  std::string before_content;
  std::string after_content;
  std::vector<std::string> created_folders;  // rooted, nearest the file first
};
const records::RecordDescription<LedgerFile>& describe(records::Tag<LedgerFile>);

// The edit the ledger stores: {"files", "id", "threadId", "toolCallId", "toolName", "turnId"},
// the thread and turn ids only when there are any.
struct LedgerEdit {
  std::string id;
  std::optional<std::string> thread_id;
  std::string tool_call_id;
  std::string tool_name;
  std::optional<std::string> turn_id;
  std::vector<LedgerFile> files;
};
const records::RecordDescription<LedgerEdit>& describe(records::Tag<LedgerEdit>);

struct LedgerRecord {
  std::filesystem::path root;  // the bound folder whose brain store keeps it
  LedgerEdit edit;
};

// The records of the writes, one per bound folder in the order first written, each with the
// given id; the thread id (trimmed) only when it is not blank, and no turn id.
std::vector<LedgerRecord> edit_ledger_records(std::string_view mutation_id, const ToolCall& call,
                                                  const std::vector<FileWrite>& writes,
                                                  const std::optional<std::string>& thread_id);

}  // namespace quorvex::tools::edit
