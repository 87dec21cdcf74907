#pragma once
// The ranked file lists the workspace index hands out: the concern-ranked lookup,
// the files for the workspace map and the window's relevant-files lists.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::workspace {

// Files that the query names outright rank above everything.
inline constexpr double kPinnedFileScore = std::numeric_limits<double>::max();

// One entry: a store path while ranking, a prompt path in a result.
struct RankedFile {
  std::optional<std::uint64_t> line_count;  // when the producer knows one
  std::string path;
  double score = 0;
};

struct RankedFiles {
  std::vector<RankedFile> core;    // the main list
  std::vector<RankedFile> styles;  // related stylesheets (workspace map ranking only)
  std::uint64_t periphery_count = 0;
};

// {"path", "lineCount" (null when unknown), "score"}.
OrderedJson ranked_file_json(const RankedFile& file);
// {"core", "styles", "peripheryCount"}.
OrderedJson ranked_files_json(const RankedFiles& files);
// The keys the two above write, described for the page's types.
const records::RecordDescription<RankedFile>& describe(records::Tag<RankedFile>);
const records::RecordDescription<RankedFiles>& describe(records::Tag<RankedFiles>);

}  // namespace quorvex::workspace
