#include "agent/tools/workspace_query/workspace_query.h"

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "agent/tools/shared/file_reading/file_reading.h"
#include "agent/tools/workspace_query/workspace_query_observation.h"
#include "agent/workspace_tools/root_index.h"
#include "records/record_json.h"
#include "support/text.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_ranked_files.h"
#include "workspace/workspace_map_paths.h"

namespace quorvex::tools {
namespace {

std::string joined_with_spaces(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

}  // namespace

Result<DesktopToolOutput> answer_workspace_query(const WorkspaceToolServices& services,
                                                 const WorkspaceQueryInput& input,
                                                 const std::vector<QueriedFolder>& folders) {
  const std::vector<std::string> queries = lookup_keywords(input);
  if (queries.empty() || folders.empty()) {
    const std::string text = "workspace.query received no query.";
    return DesktopToolOutput{text, Json{{"kind", kQueryKind}, {"source", kQuerySource}, {"summary", text}}};
  }
  const std::string search = joined_with_spaces(queries);
  const std::filesystem::path& workspace_root = folders.front().root;

  // Each folder's ranked files, less what its own policy hides, in folder order (the main folder first).
  struct Match {
    workspace::RankedFile file;  // its path in the form the model is shown
    const QueriedFolder* folder = nullptr;
  };
  std::vector<Match> matches;
  std::uint64_t periphery = 0;
  std::int64_t indexed = 0;
  std::optional<std::string> policy_problem;
  for (const QueriedFolder& folder : folders) {
    auto ranked = workspace::find_files_with_index_count(services.concern_snapshots, folder.root, folder.index_path,
                                                         search, kWorkspaceQueryLimit);
    if (!ranked.ok()) {
      if (&folder == &folders.front()) return Err(ranked.error());
      continue;  // an attached folder that cannot be searched loses only its own hits
    }
    const workspace::AiFilePolicyRead policy =
        workspace::load_ai_file_policy(services.app, folder.root, services.policies);
    if (!policy_problem) policy_problem = policy.problem;
    for (workspace::RankedFile file : ranked->files.core) {
      if (policy.hides(file.path)) continue;
      if (folder.shown_whole) file.path = workspace::display_map_path(file.path, folder.root, true);
      matches.push_back(Match{std::move(file), &folder});
    }
    periphery += ranked->files.periphery_count;
    indexed += ranked->indexed_file_count;
  }

  std::vector<std::string> lines{"━━━ BEST MATCHES ━━━"};
  for (const Match& match : matches) {
    const workspace::RankedFile& file = match.file;
    lines.push_back(file.line_count ? file.path + " (Lines: " + std::to_string(*file.line_count) + ")"
                                    : file.path);
  }
  if (matches.empty()) {
    lines.emplace_back(indexed > 0 ? "No ranked files for these keywords." : "Workspace index has no source files.");
  }
  lines.emplace_back("━━━ END BEST MATCHES ━━━");
  lines.emplace_back("Use workspace.read_files on paths to load bodies.");

  WorkspaceQueryObservation observation;
  for (const Match& match : matches) observation.paths.push_back(match.file.path);
  const std::size_t count = matches.size();
  observation.summary = std::to_string(count) + " best match" + (count == 1 ? "" : "es") + ".";
  observation.periphery_count = periphery;
  observation.match_count = count;
  observation.searched_file_count = indexed;
  observation.no_progress = count == 0;
  // A policy that could not be read hides more than usual; the turn tells the user why.
  observation.policy_problem = policy_problem;
  DesktopToolOutput output{join_lines(lines), Json()};
  if (count == 1) {
    const std::string& path = matches.front().file.path;
    const QueriedFolder& folder = *matches.front().folder;
    auto read = read_workspace_file_record(services.index_locks, folder.index_path, path, folder.root, workspace_root);
    if (!read.ok()) return Err(read.error());
    if (!read->blocks.empty()) {
      const std::string record_text = trimmed(read->text);
      const std::string literal = Json(search).dump();
      output.text = record_text.empty() ? "Result: 1 match for " + literal + ".\nFILE INSPECTED: `" + path + "`."
                                        : "Result: 1 match for " + literal + ".\n" + record_text;
      observation.summary = "1 match; inspected `" + path + "`.";
      observation.single_match_inspected = true;
      observation.contents_included = true;
      observation.blocks = read->blocks;
      observation.context_blocks = Json::array();
      observation.inspections = std::vector<FileReadingRecord>{*read};
    }
  }
  output.value = records::to_json_value(observation);
  return output;
}

Result<DesktopToolOutput> query_bound_workspace(const WorkspaceToolServices& services,
                                                const WorkspaceQueryInput& input,
                                                const lanes::ChatBinding& binding) {
  auto index = open_root_index(services, binding.main.folder);
  if (!index.ok()) return Err(index.error());
  std::vector<QueriedFolder> folders{QueriedFolder{index->root, index->index_path, false}};
  // The attached folders are searched too; their files are named by their whole paths, which never
  // clash with the main folder's and which the file tools read as they are.
  for (const lanes::BoundFolder& attached : binding.attached) {
    std::error_code error;
    if (attached.folder.empty() || !std::filesystem::is_directory(attached.folder, error)) continue;
    auto attached_index = open_root_index(services, attached.folder);
    if (!attached_index.ok()) continue;
    folders.push_back(QueriedFolder{attached_index->root, attached_index->index_path, true});
  }
  return answer_workspace_query(services, input, folders);
}

}  // namespace quorvex::tools
