#include "agent/tools/lists/record_lists.h"

#include "agent/tools/workspace/inspection_records.h"

namespace quorvex::tools {

std::vector<Json> collect_full_file_chunk_blocks(std::span<const workspace::WorkspaceBlock> blocks) {
  std::vector<Json> out;
  for (const workspace::WorkspaceBlock& block : blocks) {
    if (block.lane == "full_file_chunks") out.push_back(block_json(block));
  }
  return out;
}

std::vector<RunAppBuildError> collect_build_errors(const Json& build_errors) {
  std::vector<RunAppBuildError> out;
  if (!build_errors.is_array()) return out;
  for (const Json& each : build_errors) {
    if (auto error = read_run_app_build_error(each)) out.push_back(std::move(*error));
  }
  return out;
}

}  // namespace quorvex::tools
