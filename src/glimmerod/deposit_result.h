#pragma once
// What a finished analysis reports: the listing of the deposit folder and the
// result record built from it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::glimmerod {

// The names of the regular files directly inside the folder (no folders, no
// links, names that are not UTF-8 text left out), in ascending byte order.
// Failure: "glimmerod.analyze: list deposit: " + the system's error.
Result<std::vector<std::string>> list_glimmerod_deposit(const std::filesystem::path& folder);

// The per-file reports of a listing: the names other than exactly OVERVIEW.md and INDEX.md.
std::size_t count_file_reports(const std::vector<std::string>& files);

// The result record of a finished analysis, written in this order.
struct GlimmerodAnalysisResult {
  std::string kind = "glimmerod_analyze";
  std::string path;              // the overview's ("_glimmerod_blueprints/OVERVIEW.md")
  std::string folder;            // "_glimmerod_blueprints"
  std::string overview_path;     // as path
  std::string index_path;        // "_glimmerod_blueprints/INDEX.md"
  std::string overview_content;  // the overview
  std::vector<std::string> files;  // the listing
  std::uint64_t file_count = 0;    // the per-file reports
  std::string status = "ok";
  std::string summary;
  // Lines joined with "\n", no final one; the last names the human view address when the service gave one.
  std::string receipt;
};

const records::RecordDescription<GlimmerodAnalysisResult>& describe(records::Tag<GlimmerodAnalysisResult>);

// A finished analysis: the overview exactly as written to OVERVIEW.md, and the result record.
struct GlimmerodAnalyzeOutcome {
  std::string overview;
  GlimmerodAnalysisResult result;
};

GlimmerodAnalyzeOutcome glimmerod_outcome(std::string overview, const std::vector<std::string>& files,
                                          const std::optional<std::string>& human_view_url);

}  // namespace quorvex::glimmerod
