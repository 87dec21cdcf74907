#include "agent/tools/read_files/read_files_result.h"

#include "agent/core/fired_tool_call.h"
#include "agent/core/read_in_answer.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools {

const records::RecordDescription<ReadFilesResult>& describe(records::Tag<ReadFilesResult>) {
  static const auto description =
      records::RecordDescription<ReadFilesResult>("ReadFilesResult").required("inspectPaths", &ReadFilesResult::paths);
  return description;
}

namespace {

// The paths a read's members ask to seat, as written.
struct ReadFilesMembers {
  std::vector<std::string> inspect_paths;
};

const records::RecordDescription<ReadFilesMembers>& describe(records::Tag<ReadFilesMembers>) {
  using R = ReadFilesMembers;
  static const auto description = records::RecordDescription<R>("ReadFilesMembers")
                                      .field("inspectPaths", &R::inspect_paths, records::Presence::kDefaulted,
                                             records::read_texts_of_list);
  return description;
}

}  // namespace

ReadFilesResult read_read_files_result(const Json& members) {
  return ReadFilesResult{collect_nonempty_trimmed(records::read_loose_record<ReadFilesMembers>(members).inspect_paths)};
}

std::shared_ptr<const ToolAnswer> read_in_read_files_answer(const ToolResult& result) {
  return read_in_answer_with(result.body, read_read_files_result(result.body));
}

}  // namespace quorvex::tools
