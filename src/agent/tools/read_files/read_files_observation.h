#pragma once
// What a read tells the window of its run: the observation its receipt carries, which the tool row reads
// (the paths it names, its summary) and the store keeps.

#include <cstdint>
#include <string>
#include <vector>

#include "agent/tools/shared/file_reading/reading_records.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

// {"kind": "workspace.read_files", "source", "summary", "blocks", "contextBlocks", "inspections", "matchCount",
//  "missCount", "missPaths", "noProgress"}. A read that names no paths writes only its kind, source, summary
// and an empty "inspections".
struct ReadFilesObservation {
  std::string kind;
  std::string source;
  std::string summary;
  std::vector<SeatedReadingBlock> blocks;  // every record's blocks, in order
  Json context_blocks = Json::array();     // the records carry none
  std::vector<FileReadingRecord> inspections;
  std::uint64_t match_count = 0;
  std::uint64_t miss_count = 0;
  std::vector<std::string> miss_paths;
  bool no_progress = false;  // nothing matched
};
const records::RecordDescription<ReadFilesObservation>& describe(records::Tag<ReadFilesObservation>);

}  // namespace quorvex::tools
