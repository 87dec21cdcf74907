#include "orchestrator/host/prep/repo_search.h"

#include <set>
#include <utility>

#include "agent/tools/desktop_tool_executor.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/prep/scaffold_preparation.h"
#include "support/text.h"
#include "workspace/file_tree.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::orchestrator::host::prep {
namespace {

constexpr std::string_view kRepoSearchNeedsThread = "Repo search requires threadId (chat lane bind).";
constexpr std::string_view kPrepResearchNeedsThread = "Prep research requires threadId (chat lane bind).";
constexpr std::string_view kSectionSeparator = "\n\n---\n\n";

void collect_listing_file_paths(const std::vector<workspace::FileTreeNode>& nodes, std::vector<std::string>& out) {
  for (const workspace::FileTreeNode& node : nodes) {
    if (node.kind == "file") {
      std::string path = trimmed(node.path);
      if (!path.empty()) out.push_back(std::move(path));
    }
    if (node.children) collect_listing_file_paths(*node.children, out);
  }
}

// The files of the chat's main folder, in listing order.
Result<std::vector<std::string>> workspace_files(const OrchestratorHostServices& services, std::string_view thread_id) {
  auto folder = resolve_chat_bound_folder(services.lanes, thread_id);
  if (!folder.ok()) return Err(folder.error());
  auto tree = workspace::build_workspace_file_tree(services.paths, *folder);
  if (!tree.ok()) return Err(tree.error());
  std::vector<std::string> files;
  collect_listing_file_paths(tree->tree, files);
  return files;
}

std::string content_search(const OrchestratorHostServices& services, std::string_view thread_id,
                           const std::string& search) {
  auto binding = workspace::require_chat_binding(services.lanes, std::string(thread_id));
  if (!binding.ok() || !resolve_chat_bound_folder(services.lanes, thread_id).ok()) {
    return "Search failed: chat has no folder bind.";
  }
  const tools::AgentToolHost host = agent_tool_host(services);
  if (!host.index_locks) return "Search failed: Workspace index locks are not registered.";
  auto ran = tools::search_workspace_contents(workspace_tool_services(host), search, *binding);
  if (!ran.ok()) return "Search failed: " + ran.error();
  const std::string text = trimmed(ran->text);
  return text.empty() ? std::string("Content search: (no hits)") : text;
}

}  // namespace

std::vector<std::string> normalize_search_strings(const std::vector<std::string>& strings) {
  std::vector<std::string> kept;
  std::set<std::string> keys;
  for (const std::string& text : strings) {
    std::string trimmed_text = trimmed(text);
    if (trimmed_text.empty() || !keys.insert(ascii_lower(trimmed_text)).second) continue;
    kept.push_back(std::move(trimmed_text));
    if (kept.size() == kMaxPrepSearchStrings) break;
  }
  return kept;
}

std::vector<std::string> normalize_paths_to_read(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  std::set<std::string> keys;
  for (const std::string& path : paths) {
    std::string text = trimmed(path);
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
    const std::size_t start = text.find_first_not_of('/');
    if (start == std::string::npos) continue;
    const std::string rest = text.substr(start);
    if (rest.find("..") != std::string::npos) continue;
    std::string normalised = "/" + rest;
    if (!keys.insert(ascii_lower(normalised)).second) continue;
    kept.push_back(std::move(normalised));
    if (kept.size() == kMaxPrepPaths) break;
  }
  return kept;
}

Result<RepoSearchResult> gather_prep_research(const OrchestratorHostServices& services, std::string_view thread_id,
                                              const std::vector<std::string>& search_strings) {
  const std::vector<std::string> strings = normalize_search_strings(search_strings);
  if (strings.empty()) return RepoSearchResult{};
  const std::string thread = trimmed(thread_id);
  if (thread.empty()) return Err(std::string(kRepoSearchNeedsThread));
  auto files = workspace_files(services, thread);
  if (!files.ok()) return Err(files.error());

  RepoSearchResult result;
  std::set<std::string> hit_keys;
  std::vector<std::string> sections;
  for (const std::string& search : strings) {
    const std::string key = ascii_lower(search);
    std::vector<std::string> hits;
    for (const std::string& file : *files) {
      if (ascii_lower(file).find(key) == std::string::npos) continue;
      hits.push_back(file);
      if (hits.size() == kMaxPathHitsPerString) break;
    }
    for (const std::string& hit : hits) {
      std::string trimmed_hit = trimmed(hit);
      if (trimmed_hit.empty() || !hit_keys.insert(ascii_lower(trimmed_hit)).second) continue;
      result.path_hits.push_back(std::move(trimmed_hit));
    }
    std::vector<std::string> lines = {"### " + search};
    if (hits.empty()) {
      lines.emplace_back("Path hits: (none)");
    } else {
      lines.emplace_back("Path hits:");
      for (const std::string& hit : hits) lines.push_back("- " + hit);
    }
    lines.emplace_back("");
    lines.push_back(content_search(services, thread, search));
    sections.push_back(join_texts(lines, "\n"));
  }
  result.text = "━━━ SEARCH REPO FOR STRINGS ━━━\nArchitecture ran these searches. Path hits are sealed into "
                "CURRENT VERSIONS when inspectable.\n\n" +
                join_texts(sections, kSectionSeparator);
  return result;
}

Result<PrepResearchResult> run_prep_research_for_thread(const OrchestratorHostServices& services,
                                                        std::string_view thread_id,
                                                        const std::vector<std::string>& paths_to_read,
                                                        const std::vector<std::string>& search_strings) {
  std::vector<std::string> paths = normalize_paths_to_read(paths_to_read);
  const std::vector<std::string> strings = normalize_search_strings(search_strings);
  const std::string thread = trimmed(thread_id);
  if (strings.empty() && paths.empty()) return PrepResearchResult{std::string(kNoPrepResearch), {}, {}};
  if (thread.empty()) return Err(std::string(kPrepResearchNeedsThread));
  auto files = workspace_files(services, thread);
  if (!files.ok()) return Err(files.error());
  if (files->empty()) paths.clear();
  if (strings.empty() && paths.empty()) return PrepResearchResult{std::string(kNoPrepResearch), {}, {}};

  PrepResearchResult result;
  std::string section;
  if (!strings.empty()) {
    auto searched = gather_prep_research(services, thread, strings);
    if (!searched.ok()) return Err(searched.error());
    result.path_hits = std::move(searched->path_hits);
    if (!is_blank(searched->text)) section = std::move(searched->text);
  }
  std::vector<std::string> to_seal = result.path_hits;
  to_seal.insert(to_seal.end(), paths.begin(), paths.end());
  result.paths_to_seal = normalize_paths_to_read(to_seal);
  result.text = section.empty() ? std::string(kPrepComplete) : std::move(section);
  return result;
}

}  // namespace quorvex::orchestrator::host::prep
