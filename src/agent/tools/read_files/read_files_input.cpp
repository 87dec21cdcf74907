#include "agent/tools/read_files/read_files_input.h"

#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/workspace/tool_args.h"
#include "records/json_schema.h"

namespace quorvex::tools {

namespace {

// One call reads one to this many paths.
constexpr std::uint64_t kMaxReadPaths = 8;

records::ReadStatus read_paths(records::Deserializer& from, std::vector<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = read_string_list_arg(Json{{"paths", std::move(value)}}, "paths");
  return {};
}

}  // namespace

const records::RecordDescription<ReadFilesInput>& describe(records::Tag<ReadFilesInput>) {
  using R = ReadFilesInput;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("ReadFilesInput")
                                      .field("paths", &R::paths, Presence::kDefaulted, read_paths)
                                      .offered_required()
                                      .explained("Exact workspace-root file paths to read together in this call.")
                                      .items_between(1, kMaxReadPaths);
  return description;
}

ReadFilesInput read_read_files_input(const Json& arguments) {
  Result<ReadFilesInput> read = read_tool_input<ReadFilesInput>(arguments);
  return read.ok() ? std::move(read).value() : ReadFilesInput{};
}

Json read_files_schema() { return records::json_schema(describe(records::Tag<ReadFilesInput>{})); }

}  // namespace quorvex::tools
