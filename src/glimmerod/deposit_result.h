#pragma once
// What a finished analysis reports: the listing of the deposit folder and the
// result record built from it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::glimmerod {

// The names of the regular files directly inside the folder (no folders, no
// links, names that are not UTF-8 text left out), in ascending byte order.
// Failure: "glimmerod.analyze: list deposit: " + the system's error.
Result<std::vector<std::string>> list_glimmerod_deposit(const std::filesystem::path& folder);

// The per-file reports of a listing: the names other than exactly OVERVIEW.md and INDEX.md.
std::size_t count_file_reports(const std::vector<std::string>& files);

// A finished analysis: the overview exactly as written to OVERVIEW.md, and the
// result record.
struct GlimmerodAnalyzeOutcome {
  std::string overview;
  // Keys in this order: kind ("glimmerod_analyze"), path
  // ("_glimmerod_blueprints/OVERVIEW.md"), folder ("_glimmerod_blueprints"),
  // overviewPath (as path), indexPath ("_glimmerod_blueprints/INDEX.md"),
  // overviewContent (the overview), files (the listing), fileCount (the
  // per-file reports), status ("ok"), summary and receipt (lines joined with
  // "\n", no final one; the last names the human view address when the
  // service gave one).
  OrderedJson result;
};

GlimmerodAnalyzeOutcome glimmerod_outcome(std::string overview, const std::vector<std::string>& files,
                                          const std::optional<std::string>& human_view_url);

}  // namespace quorvex::glimmerod
