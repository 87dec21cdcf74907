#include "agent/tools/read_files/read_files_tool.h"

#include "agent/core/arguments/tool_input.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/read_files/read_files_arm.h"
#include "agent/tools/read_files/read_files_input.h"
#include "agent/tools/read_files/read_files_result.h"
#include "agent/tools/read_files/workspace_read.h"
#include "agent/tools/read_files/read_files_receipt_lines.h"
#include "agent/tools/read_files/read_files_message_text.h"

namespace quorvex::tools {
namespace {

// The paths it read (its answer's, read_read_files_result of a result that keeps none); the call keeps its
// own arguments.
FiredToolCall read_files_restated_call(const ToolResult& result, const std::string& name) {
  const AnswerRecord<ReadFilesResult> read(result, &read_read_files_result);
  return {fired_name_or(name, "workspace_read_files"), mint_wire_arguments(Json{{"paths", read->paths}}), true};
}

constexpr std::string_view kWorkspaceReadFilesAliases[] = {"workspace.read_files",
                                                           "workspace.read_file",
                                                           "workspace_read_file",
                                                           "vovovedi.inspect_file",
                                                           "vovovedi_inspect_file",
                                                           "inspect_file",
                                                           "read_file",
                                                           "read_files",
                                                           "read",
                                                           "files.read_files",
                                                           "files_read_files"};

// Offered when the chat has a folder.
bool read_files_offered_with_folder(const ToolOfferSettings& s, const ToolOfferFlags&) { return s.workspace_gate; }

// A first round that reads by one of these names as written opens with a stock line.
constexpr std::string_view kLookupSpellings[] = {"workspace_read_files", "workspace.read_files",
                                                 "workspace.read_file"};

// The spellings the workspace executor reads by (not the registry's aliases: "workspace_read_file" is none).
constexpr std::string_view kWorkspaceRunNames[] = {"workspace_read_files", "workspace.read_files",
                                                   "workspace.read_file", "vovovedi.inspect_file"};

// Arguments that name no paths read none.
Result<DesktopToolOutput> read_on_workspace(const WorkspaceToolServices& services, const Json& args,
                                            const std::vector<std::string>& attached_paths,
                                            const lanes::ChatBinding& binding) {
  return read_workspace_files(services, read_tool_input_or_empty<ReadFilesInput>(args), attached_paths, binding);
}

constexpr WorkspaceToolRun kWorkspaceRun{
    .names = kWorkspaceRunNames, .run = &read_on_workspace, .serves = WorkspaceRunRole::kPathsRead};

constexpr ToolDeclaration kReadFilesTools[] = {
    {.name = "workspace_read_files",
     .description = "Read exact workspace file paths. Seats full file content on the tool result by path.",
     .aliases = kWorkspaceReadFilesAliases,
     .schema = &input_schema<ReadFilesInput>,
     .fills_input = &input_fills<ReadFilesInput>,
     .offered = &read_files_offered_with_folder,
     .salvage_reads_only = true},
};

}  // namespace

const ToolFamily& read_files_tool_family() {
  static const ToolFamily family{.kind = ToolKind::ReadFiles,
                                 .labels = {"inspect", "Inspected", "Inspect failed", "Inspect stopped", "Inspecting"},
                                 .tools = kReadFilesTools,
                                 .arm = &one_call_arm<&run_read_files>,
                                 .needs_folder = true,
                                 .leaves_workspace_unchanged = true,
                                 .batching = ToolBatching::kOneCall,
                                 .restated_call = &read_files_restated_call,
                                 .receipt_lines = &read_files_receipt_lines,
                                 .round_opening = {.spellings = kLookupSpellings},
                                 .workspace_run = &kWorkspaceRun,
                                 .message_text = &read_files_message_text,
                                 .failure_text = &read_files_failure_text,
                                 .failed_without_error = &read_files_result_failed,
                                 .read_in_answer = &read_in_read_files_answer};
  return family;
}

}  // namespace quorvex::tools
