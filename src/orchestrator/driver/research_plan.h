#pragma once
// The research inputs of a job's preparation, cleaned from the reconnaissance a model wrote: the
// workspace paths to read, the strings to search for, the web queries, the job's kind flags, and the
// instruction text of the research step.

#include <string>
#include <vector>

#include "records/stored/mise_artifact.h"

namespace quorvex::orchestrator {

inline constexpr std::size_t kMaxResearchPaths = 8;
inline constexpr std::size_t kMaxResearchSearchStrings = 8;
inline constexpr std::size_t kMaxResearchWebQueries = 6;

// Workspace-relative paths: trimmed, leading "./" and "/" removed; blank, escaping ("..") and
// drive-letter entries dropped, case-insensitive repeats dropped; at most eight.
std::vector<std::string> normalize_research_paths(const std::vector<std::string>& paths);

// Trimmed entries without blanks and without repeats that differ only in ASCII letter case.
std::vector<std::string> dedupe_trimmed_texts(const std::vector<std::string>& texts);

// The record's web queries deduplicated, at most six.
std::vector<std::string> research_web_queries(const records::stored::WorldRecon& recon);

struct ResearchPlan {
  std::vector<std::string> paths_to_read;
  std::vector<std::string> search_repo_for_strings;
  bool building_new_in_empty_repo = false;
  bool building_new_in_existing_repo = false;
  bool modifying_existing = false;
  bool operator==(const ResearchPlan&) const = default;
};
ResearchPlan prepare_research_plan(const records::stored::WorldRecon& recon, bool workspace_had_source_files);

// The research step's instruction; "" when all three lists are empty.
std::string render_prep_research_note(const std::vector<std::string>& paths,
                                      const std::vector<std::string>& search_strings,
                                      const std::vector<std::string>& web_queries);

}  // namespace quorvex::orchestrator
