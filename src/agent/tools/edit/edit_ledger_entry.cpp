#include "agent/tools/edit/edit_ledger_entry.h"

#include <algorithm>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::tools::edit {

std::vector<LedgerRecord> edit_ledger_records(std::string_view mutation_id, const ToolCall& call,
                                                  const std::vector<FileWrite>& writes,
                                                  const std::optional<std::string>& thread_id) {
  std::vector<LedgerRecord> records;
  const std::string name = trimmed(call.name);
  for (const FileWrite& write : writes) {
    auto record = std::find_if(records.begin(), records.end(),
                               [&write](const LedgerRecord& r) { return r.root == write.root; });
    if (record == records.end()) {
      Json edit = {{"id", mutation_id},
                   {"toolCallId", call.id},
                   {"toolName", canonical_tool_wire_name(name).value_or(name)},
                   {"files", Json::array()}};
      if (thread_id && !trim_white_space(*thread_id).empty()) edit["threadId"] = trimmed(*thread_id);
      record = records.insert(records.end(), LedgerRecord{write.root, std::move(edit)});
    }
    record->edit["files"].push_back(Json{{"path", write.path},
                                         {"operation", write.existed ? "modify" : "create"},
                                         {"beforeContent", write.before_content},
                                         {"afterContent", write.after_content}});
  }
  return records;
}

}  // namespace quorvex::tools::edit
