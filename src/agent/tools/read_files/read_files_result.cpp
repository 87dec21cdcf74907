#include "agent/tools/read_files/read_files_result.h"

#include "agent/core/fired_tool_call.h"
#include "agent/core/read_in_answer.h"

namespace quorvex::tools {

const records::RecordDescription<ReadFilesResult>& describe(records::Tag<ReadFilesResult>) {
  static const auto description =
      records::RecordDescription<ReadFilesResult>("ReadFilesResult").required("inspectPaths", &ReadFilesResult::paths);
  return description;
}

ReadFilesResult read_read_files_result(const Json& members) {
  return ReadFilesResult{trimmed_text_list(find_member(members, "inspectPaths"))};
}

std::shared_ptr<const ToolAnswer> read_in_read_files_answer(const ToolResult& result) {
  return read_in_answer_with(result.body, read_read_files_result(result.body));
}

}  // namespace quorvex::tools
