#include "agent/tools/edit/edit_ledger_entry.h"

#include <algorithm>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::tools::edit {

const records::RecordDescription<LedgerFile>& describe(records::Tag<LedgerFile>) {
  using R = LedgerFile;
  static const auto description = records::RecordDescription<R>("LedgerFile")
                                      .required("path", &R::path)
                                      .required("operation", &R::operation)
                                      .required("beforeContent", &R::before_content)
                                      .required("afterContent", &R::after_content)
                                      .defaulted("createdFolders", &R::created_folders)
                                      .omit_when_empty();
  return description;
}

const records::RecordDescription<LedgerEdit>& describe(records::Tag<LedgerEdit>) {
  using R = LedgerEdit;
  static const auto description = records::RecordDescription<R>("LedgerEdit")
                                      .required("id", &R::id)
                                      .optional("threadId", &R::thread_id)
                                      .omit_when_absent()
                                      .required("toolCallId", &R::tool_call_id)
                                      .required("toolName", &R::tool_name)
                                      .optional("turnId", &R::turn_id)
                                      .omit_when_absent()
                                      .required("files", &R::files);
  return description;
}

std::vector<LedgerRecord> edit_ledger_records(std::string_view mutation_id, const ToolCall& call,
                                                  const std::vector<FileWrite>& writes,
                                                  const std::optional<std::string>& thread_id) {
  std::vector<LedgerRecord> records;
  const std::string name = trimmed(call.name);
  for (const FileWrite& write : writes) {
    auto record = std::find_if(records.begin(), records.end(),
                               [&write](const LedgerRecord& r) { return r.root == write.root; });
    if (record == records.end()) {
      LedgerEdit edit;
      edit.id = std::string(mutation_id);
      edit.tool_call_id = call.id;
      edit.tool_name = canonical_tool_wire_name(name).value_or(name);
      if (thread_id && !trim_white_space(*thread_id).empty()) edit.thread_id = trimmed(*thread_id);
      record = records.insert(records.end(), LedgerRecord{write.root, std::move(edit)});
    }
    record->edit.files.push_back(LedgerFile{write.path, write.existed ? "modify" : "create",
                                            write.before_content, write.after_content,
                                            write.created_folders});
  }
  return records;
}

}  // namespace quorvex::tools::edit
