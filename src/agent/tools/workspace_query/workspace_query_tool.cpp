#include "agent/tools/workspace_query/workspace_query_tool.h"

#include "agent/core/arguments/tool_input.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/workspace_query/workspace_query.h"
#include "agent/tools/workspace_query/workspace_query_arm.h"
#include "agent/tools/workspace_query/workspace_query_input.h"
#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"
#include "agent/core/read_in_answer.h"
#include "agent/tools/workspace_query/workspace_query_result.h"

namespace quorvex::tools {
namespace {

// The queries it ran: one as `query`, several as `queries`; the call keeps its own arguments.
FiredToolCall query_restated_call(const ToolResult& result, const std::string& name) {
  const AnswerRecord<WorkspaceQueryResult> answer(result, &read_workspace_query_result);
  const std::vector<std::string> queries = query_list(answer->queries, {});
  const Json arguments = queries.size() < 2 ? Json{{"query", queries.empty() ? std::string() : queries.front()}}
                                            : Json{{"queries", queries}};
  return {fired_name_or(name, "workspace_query"), mint_wire_arguments(arguments), true};
}

constexpr std::string_view kWorkspaceQueryAliases[] = {
    "workspace.query", "vovovedi.query", "vovovedi_query", "query", "vovovedi.find_files", "vovovedi.search_text"};

// Offered when the chat has a folder.
bool workspace_query_offered_with_folder(const ToolOfferSettings& s, const ToolOfferFlags&) { return s.workspace_gate; }

// A first round that queries by one of these names as written, or by any name of the older index lookups
// ("vovovedi."), opens with a stock line.
constexpr std::string_view kQueryLookupSpellings[] = {"workspace_query", "workspace.query"};
constexpr std::string_view kLookupPrefixes[] = {"vovovedi.", "vovovedi_"};

// The spellings the workspace executor queries by.
constexpr std::string_view kQueryRunNames[] = {"workspace_query", "workspace.query", "vovovedi.query"};

// Arguments that are not an object give no keywords; the query has no attached paths.
Result<DesktopToolOutput> query_on_workspace(const WorkspaceToolServices& services, const Json& args,
                                             const std::vector<std::string>&, const lanes::ChatBinding& binding) {
  auto input = read_tool_input<WorkspaceQueryInput>(args);
  return query_bound_workspace(services, input.ok() ? input.value() : WorkspaceQueryInput{}, binding);
}

constexpr WorkspaceToolRun kQueryWorkspaceRun{
    .names = kQueryRunNames, .run = &query_on_workspace, .serves = WorkspaceRunRole::kContentSearch};

constexpr ToolDeclaration kWorkspaceQueryTools[] = {
    {.name = "workspace_query",
     .description =
         "Rank workspace files for natural keywords (names, symbols, path stems, concerns).\n"
         "Returns a short BEST MATCHES path list. Prefer LIKELY RELEVANT paths when they already cover the hunt.\n"
         "Use workspace_read_files to load file bodies.",
     .aliases = kWorkspaceQueryAliases,
     .schema = &input_schema<WorkspaceQueryInput>,
     .fills_input = &input_fills<WorkspaceQueryInput>,
     .offered = &workspace_query_offered_with_folder,
     .salvage_reads_only = true},
};

}  // namespace

const ToolFamily& workspace_query_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Query,
                                 .labels = {"query", "Searched", "Search failed", "Search stopped", "Searching"},
                                 .tools = kWorkspaceQueryTools,
                                 .arm = &run_workspace_query,
                                 .needs_folder = true,
                                 .leaves_workspace_unchanged = true,
                                 .batching = ToolBatching::kQueryBatch,
                                 .restated_call = &query_restated_call,
                                 .receipt_lines = &workspace_query_receipt_lines,
                                 .round_opening = {.spellings = kQueryLookupSpellings, .prefixes = kLookupPrefixes},
                                 .workspace_run = &kQueryWorkspaceRun,
                                 .message_carries_content = true,
                                 .failure_heading = "Query failed.",
                                 .read_in_answer = &read_in_workspace_query_answer};
  return family;
}

}  // namespace quorvex::tools
