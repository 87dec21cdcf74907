#include "agent/tools/read_files/read_files_input.h"

#include <cstdint>

#include "agent/workspace_tools/tool_args.h"

namespace quorvex::tools {

namespace {

// One call reads one to this many paths.
constexpr std::uint64_t kMaxReadPaths = 8;

}  // namespace

const records::RecordDescription<ReadFilesInput>& describe(records::Tag<ReadFilesInput>) {
  using R = ReadFilesInput;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("ReadFilesInput")
                                      .field("paths", &R::paths, Presence::kDefaulted, read_loose_text_list)
                                      .offered_required()
                                      .explained("Exact workspace-root file paths to read together in this call.")
                                      .items_between(1, kMaxReadPaths)
                                      .field("path", &R::path, Presence::kDefaulted, read_loose_text_list)
                                      .not_offered()
                                      .omit_when_empty();
  return description;
}

const std::vector<std::string>& paths_to_read(const ReadFilesInput& input) {
  return input.paths.empty() ? input.path : input.paths;
}

}  // namespace quorvex::tools
