#include "orchestrator/driver/research_plan.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

std::string_view without_leading_root(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  while (path.starts_with('/')) path.remove_prefix(1);
  return path;
}

// A second character ':' (a drive letter on Windows), counting characters, not bytes.
bool names_a_drive(std::string_view path) {
  char32_t first = 0;
  const std::size_t first_length = path.empty() ? 0 : std::max<std::size_t>(decode_utf8_at(path, 0, first), 1);
  return path.size() > first_length && path[first_length] == ':';
}

template <class T>
void keep_first(std::vector<T>& list, std::size_t count) {
  if (list.size() > count) list.resize(count);
}

void add_numbered_section(std::vector<std::string>& lines, std::string_view heading,
                          const std::vector<std::string>& entries) {
  if (entries.empty()) return;
  if (!lines.empty()) lines.emplace_back();
  lines.emplace_back(heading);
  for (std::size_t i = 0; i < entries.size(); ++i) lines.push_back(std::to_string(i + 1) + ". " + entries[i]);
}

}  // namespace

std::vector<std::string> normalize_research_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& entry : paths) {
    const std::string_view path = without_leading_root(trim_white_space(entry));
    if (path.empty() || path.find("..") != std::string_view::npos || names_a_drive(path)) continue;
    if (!seen.insert(ascii_lower(path)).second) continue;
    kept.emplace_back(path);
  }
  keep_first(kept, kMaxResearchPaths);
  return kept;
}

std::vector<std::string> dedupe_trimmed_texts(const std::vector<std::string>& texts) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& entry : texts) {
    const std::string_view text = trim_white_space(entry);
    if (text.empty() || !seen.insert(ascii_lower(text)).second) continue;
    kept.emplace_back(text);
  }
  return kept;
}

std::vector<std::string> research_web_queries(const records::stored::WorldRecon& recon) {
  std::vector<std::string> queries = dedupe_trimmed_texts(recon.web_queries);
  keep_first(queries, kMaxResearchWebQueries);
  return queries;
}

ResearchPlan prepare_research_plan(const records::stored::WorldRecon& recon, bool workspace_had_source_files) {
  ResearchPlan plan;
  if (!workspace_had_source_files) {
    plan.building_new_in_empty_repo = true;
    return plan;
  }
  plan.paths_to_read = normalize_research_paths(recon.paths_to_read);
  plan.search_repo_for_strings = dedupe_trimmed_texts(recon.search_repo_for_strings);
  keep_first(plan.search_repo_for_strings, kMaxResearchSearchStrings);
  if (recon.building_new_in_existing_repo) {
    plan.building_new_in_existing_repo = true;
    plan.modifying_existing = recon.modifying_existing;
  } else if (recon.modifying_existing || !plan.paths_to_read.empty()) {
    plan.modifying_existing = true;
  } else {
    plan.modifying_existing = !plan.search_repo_for_strings.empty();
    plan.building_new_in_existing_repo = !plan.modifying_existing;
  }
  return plan;
}

std::string render_prep_research_note(const std::vector<std::string>& paths,
                                      const std::vector<std::string>& search_strings,
                                      const std::vector<std::string>& web_queries) {
  std::vector<std::string> lines;
  if (!paths.empty()) {
    lines.emplace_back("File bodies in your visible context are already sealed in CURRENT VERSIONS at the top of context.");
  }
  add_numbered_section(lines, "Search strings architecture already ran (path hits sealed into CURRENT VERSIONS):",
                       search_strings);
  add_numbered_section(lines, "Web queries (public docs / APIs):", web_queries);
  return join_texts(lines, "\n");
}

}  // namespace quorvex::orchestrator
