#include "agent/tools/workspace_query/workspace_query.h"

#include <string>
#include <utility>
#include <vector>

#include "records/record_json.h"
#include "support/text.h"
#include "agent/tools/shared/file_reading/file_reading.h"
#include "agent/tools/shared/workspace/root_index.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_ranked_files.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kQueryKind = "workspace.query";
constexpr std::string_view kQuerySource = "concern_bm25";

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
                                                 const std::filesystem::path& index_path,
                                                 const std::filesystem::path& workspace_root) {
  const std::vector<std::string> queries = lookup_keywords(input);
  if (queries.empty()) {
    const std::string text = "workspace.query received no query.";
    return DesktopToolOutput{text, Json{{"kind", kQueryKind}, {"source", kQuerySource}, {"summary", text}}};
  }
  const std::string search = joined_with_spaces(queries);
  auto ranked = workspace::find_files_with_index_count(services.concern_snapshots, workspace_root, index_path,
                                                     search, kWorkspaceQueryLimit);
  if (!ranked.ok()) return Err(ranked.error());

  const workspace::AiFilePolicyRead policy =
      workspace::load_ai_file_policy(services.app, workspace_root, services.policies);
  std::vector<workspace::RankedFile> matches;
  for (const workspace::RankedFile& file : ranked->files.core) {
    if (!policy.hides(file.path)) matches.push_back(file);
  }

  std::vector<std::string> lines{"━━━ BEST MATCHES ━━━"};
  for (const workspace::RankedFile& file : matches) {
    lines.push_back(file.line_count ? file.path + " (Lines: " + std::to_string(*file.line_count) + ")"
                                    : file.path);
  }
  if (matches.empty()) {
    lines.emplace_back(ranked->indexed_file_count > 0 ? "No ranked files for these keywords."
                                                      : "Workspace index has no source files.");
  }
  lines.emplace_back("━━━ END BEST MATCHES ━━━");
  lines.emplace_back("Use workspace.read_files on paths to load bodies.");

  Json paths = Json::array();
  for (const workspace::RankedFile& file : matches) paths.push_back(file.path);
  const std::size_t count = matches.size();
  Json value = Json::object();
  value["kind"] = kQueryKind;
  value["source"] = kQuerySource;
  value["summary"] = std::to_string(count) + " best match" + (count == 1 ? "" : "es") + ".";
  value["paths"] = std::move(paths);
  value["peripheryCount"] = ranked->files.periphery_count;
  value["matchCount"] = count;
  value["matchUnitCount"] = 0;
  value["searchedFileCount"] = ranked->indexed_file_count;
  value["noProgress"] = count == 0;
  // A policy that could not be read hides more than usual; the turn tells the user why.
  if (policy.problem) value["policyProblem"] = *policy.problem;
  DesktopToolOutput output{join_lines(lines), std::move(value)};
  if (count != 1) return output;

  const std::string& path = matches.front().path;
  auto read = read_workspace_file_record(services.index_locks, index_path, path, workspace_root, workspace_root);
  if (!read.ok()) return Err(read.error());
  const Json record = records::to_json_value(*read);
  const auto blocks = record.find("blocks");
  if (blocks == record.end() || !blocks->is_array() || blocks->empty()) return output;

  const auto text = record.find("text");
  const std::string record_text =
      text != record.end() && text->is_string() ? trimmed(text->get<std::string>()) : "";
  const std::string literal = Json(search).dump();
  output.text = record_text.empty() ? "Result: 1 match for " + literal + ".\nFILE INSPECTED: `" + path + "`."
                                    : "Result: 1 match for " + literal + ".\n" + record_text;
  const auto context = record.find("contextBlocks");
  output.value["summary"] = "1 match; inspected `" + path + "`.";
  output.value["singleMatchInspected"] = true;
  output.value["contentsIncluded"] = true;
  output.value["blocks"] = *blocks;
  output.value["contextBlocks"] = context != record.end() && context->is_array() ? *context : Json::array();
  output.value["inspections"] = Json::array({record});
  return output;
}

Result<DesktopToolOutput> query_bound_workspace(const WorkspaceToolServices& services,
                                                const WorkspaceQueryInput& input,
                                                const lanes::ChatBinding& binding) {
  auto index = open_root_index(services, binding.main.folder);
  if (!index.ok()) return Err(index.error());
  return answer_workspace_query(services, input, index->index_path, index->root);
}

}  // namespace quorvex::tools
