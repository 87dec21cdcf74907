#pragma once
// The preparation's look into a chat's repository: the workspace searched for a few strings (file
// paths that hold each, and a content search for each) rendered as one block, and the paths to read
// with the path hits made into the paths the research seals into CURRENT VERSIONS. Blocking (the
// workspace listing and the index): run on the blocking pool.

#include <string>
#include <vector>

#include "orchestrator/host/orchestrator_host_services.h"
#include "support/result.h"

namespace quorvex::orchestrator::host::prep {

inline constexpr std::size_t kMaxPrepSearchStrings = 8;
inline constexpr std::size_t kMaxPrepPaths = 8;
inline constexpr std::size_t kMaxPathHitsPerString = 20;
inline constexpr std::string_view kNoPrepResearch = "No pathsToRead or searchRepoForStrings.";
inline constexpr std::string_view kPrepComplete = "Prep complete.";

// Trimmed, blanks dropped, repeats in ASCII lower case dropped; at most eight.
std::vector<std::string> normalize_search_strings(const std::vector<std::string>& strings);
// "/" and the trimmed path with forward slashes and no leading slash; blanks, all-slash paths and
// paths holding ".." dropped, repeats in ASCII lower case dropped; at most eight.
std::vector<std::string> normalize_paths_to_read(const std::vector<std::string>& paths);

struct RepoSearchResult {
  std::string text;                    // empty when no search string was left
  std::vector<std::string> path_hits;  // files whose path holds a string, in order of discovery
};

// The block "━━━ SEARCH REPO FOR STRINGS ━━━" with one section per string.
Result<RepoSearchResult> gather_prep_research(const OrchestratorHostServices& services, std::string_view thread_id,
                                              const std::vector<std::string>& search_strings);

struct PrepResearchResult {
  std::string text;
  std::vector<std::string> path_hits;
  std::vector<std::string> paths_to_seal;  // the hits, then the paths to read; at most eight
};

Result<PrepResearchResult> run_prep_research_for_thread(const OrchestratorHostServices& services,
                                                        std::string_view thread_id,
                                                        const std::vector<std::string>& paths_to_read,
                                                        const std::vector<std::string>& search_strings);

}  // namespace quorvex::orchestrator::host::prep
