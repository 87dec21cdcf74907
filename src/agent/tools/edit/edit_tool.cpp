#include "agent/tools/edit/edit_tool.h"

#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/edit/edit_arm.h"
#include "agent/tools/edit/edit_input.h"
#include "agent/tools/edit/edit_answer_read_in.h"
#include "agent/tools/edit/edit_restated_call.h"
#include "agent/tools/edit/edit_tools.h"
#include "agent/tools/edit/edit_receipt_lines.h"
#include "agent/tools/edit/edit_message_text.h"

namespace quorvex::tools {
namespace {

// The file edits as they were made.
FiredToolCall file_edit_restated_call(const ToolResult& result, const std::string& name) {
  const std::string fired = fired_name_or(name, edit::kEditsToolName);
  return {fired, mint_wire_arguments(file_edit_receipt_details(fired, result)), false};
}

constexpr std::string_view kFilesCreateNewAliases[] = {"files.create_new", "newfile.create",
                                                       "micro_mutation.create_file", "file.create", "create_file"};
constexpr std::string_view kFilesMakeEditsAliases[] = {"files.make_edits",
                                                       "micro_mutation.begin",
                                                       "micro_mutation.apply",
                                                       "micro_mutation.apply_remaining",
                                                       "micro_mutation.replace_block",
                                                       "micro_mutation.remove_block",
                                                       "micro_mutation.replace_full_file",
                                                       "edit_block_ids",
                                                       "edit_block_id",
                                                       "edit_block",
                                                       "edit_blocks",
                                                       "block_id",
                                                       "block_ids",
                                                       "file.edit"};
constexpr std::string_view kFilesPrependOrAppendToExactMatchTextAliases[] = {
    "files.prepend_or_append_to_exact_match_text",
    "edit.prepend_to_block",
    "edit.append_to_block",
    "micro_mutation.insert_before_block",
    "micro_mutation.insert_after_block",
    "prepend_to_block",
    "append_to_block",
    "prepend_block",
    "append_block",
    "edit_prepend_to_block",
    "edit_append_to_block"};

// Offered when the chat has a folder.
bool edit_offered_with_folder(const ToolOfferSettings& s, const ToolOfferFlags&) { return s.workspace_gate; }

// Offered when the chat has a folder and the conversation already seats file versions to edit.
bool edit_offered_with_versions(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.workspace_gate && f.edits_ready;
}

constexpr ToolDeclaration kEditTools[] = {
    {.name = "files_create_new",
     .description = "Create a new file with full content at an exact workspace-relative path.",
     .aliases = kFilesCreateNewAliases,
     .schema = &file_create_schema,
     .offered = &edit_offered_with_folder,
     .face_creates_files = true,
     .offer_lead = 2,
     .salvage_writes_files = true,
     .salvage_needs_content = true},
    {.name = "files_make_edits",
     .description =
         "Apply exact-text edit triples to workspace files, applied in order. Use the smallest unique span to change. "
         "Use \"\" replacement to delete the matched span. Optional previous_file_reads_no_longer_needed lists prior "
         "read paths this edit makes unnecessary \u2014 those FILE seats drop on the rewake.",
     .aliases = kFilesMakeEditsAliases,
     .schema = &file_edits_schema,
     .offered = &edit_offered_with_versions,
     .face_plans_edits = true,
     .salvage_writes_files = true},
    {.name = "files_prepend_or_append_to_exact_match_text",
     .description =
         "Insert text immediately before or after an exact substring already in a workspace file. prepend = before, "
         "append = after.",
     .aliases = kFilesPrependOrAppendToExactMatchTextAliases,
     .schema = &file_insert_schema,
     .offered_with = "files_make_edits",
     .salvage_writes_files = true},
};

}  // namespace

const ToolFamily& edit_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Edit,
                                 .labels = {"mutation", "Applied", "Apply failed", "Apply stopped", "Applying changes"},
                                 .tools = kEditTools,
                                 .arm = &apply_edits_with_approval,
                                 .needs_folder = true,
                                 .batching = ToolBatching::kRunOfFamily,
                                 .face = {ToolFaceStyle::kFileEdit},
                                 .restated_call = &file_edit_restated_call,
                                 .receipt_lines = &edit_receipt_lines,
                                 .message_text = &edit_message_text,
                                 .failure_text = &edit_failure_text,
                                 .failed_without_error = &edit_result_failed,
                                 .read_in_answer = &edit::read_in_edit_answer};
  return family;
}

}  // namespace quorvex::tools
