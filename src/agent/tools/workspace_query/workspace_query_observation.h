#pragma once
// What a lookup tells the window of its run: the observation its receipt carries, which the tool row reads
// (the paths it listed, its summary) and the store keeps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/tools/shared/file_reading/reading_records.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

inline constexpr std::string_view kQueryKind = "workspace.query";
inline constexpr std::string_view kQuerySource = "concern_bm25";

// The match counts and paths, and for a lookup whose one match it inspected, that file's blocks and its
// inspection record. A lookup without keywords writes only its kind, source and summary; a later call of a
// batched run adds the marks of BatchedQueryMarks (workspace_query_result.h).
struct WorkspaceQueryObservation {
  std::string kind{kQueryKind};
  std::string source{kQuerySource};
  std::string summary;
  std::vector<std::string> paths;
  std::uint64_t periphery_count = 0;
  std::uint64_t match_count = 0;
  std::uint64_t match_unit_count = 0;
  std::int64_t searched_file_count = 0;
  bool no_progress = false;
  std::optional<std::string> policy_problem;
  bool single_match_inspected = false;
  bool contents_included = false;
  std::optional<std::vector<SeatedReadingBlock>> blocks;
  std::optional<Json> context_blocks;  // an empty list beside the blocks
  std::optional<std::vector<FileReadingRecord>> inspections;
};
const records::RecordDescription<WorkspaceQueryObservation>& describe(records::Tag<WorkspaceQueryObservation>);

}  // namespace quorvex::tools
