#pragma once
// The one entry through which a turn runs a file mutation call, once the user approved it where
// approval is needed: the call's canonical tool name picks the body. Inserting text before or
// after a piece of exact text (files_prepend_or_append_to_exact_match_text) and writing a new file
// (files_create_new) have their bodies here; every other name runs files_make_edits
// (file_edits.h). Whatever happens, one EditResult comes back, and a call changes at most one
// file unless it is an edits call.
//
// A create never replaces a file that exists: it fails and tells the model to edit the file
// instead. The created content and an inserted text are written as the model gave them (only their
// line breaks normalised): trimming them would drop a file's final line break and join an inserted
// line to its anchor.

#include <string>
#include <string_view>
#include <vector>

#include "agent/tools/edit/edit_context.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools::edit {

inline constexpr std::string_view kInsertToolName = "files_prepend_or_append_to_exact_match_text";
inline constexpr std::string_view kCreateToolName = "files_create_new";
inline constexpr std::string_view kEditsToolName = "files_make_edits";

inline constexpr std::string_view kInsertModeMessage =
    "files.prepend_or_append_to_exact_match_text requires prepend_or_append: prepend | append.";
inline constexpr std::string_view kInsertNeedsPathMessage =
    "files.prepend_or_append_to_exact_match_text needs a path when more than one seated file could take this "
    "insert.";
inline constexpr std::string_view kCreateNeedsPathMessage = "files.create_new requires a non-empty path.";
inline constexpr std::string_view kCreateNoBytesMessage =
    "files.create_new returned no bytesWritten receipt after write.";

// True for the two tools that change files that exist (edits, inserts), named in any accepted
// spelling; false for a create and for every other name.
bool is_existing_file_edit_call(std::string_view name);

// "files.create_new: <path> already exists. ..." telling the model to edit the file instead.
std::string create_over_existing_message(std::string_view path);

// Applies a call of any of the three edit tools (a create, exact-text edits, an insert at an exact
// text), named in any accepted spelling.
EditResult apply_edit_call(const EditContext& context, const ToolCall& call,
                           const std::vector<std::string>& seated_paths);

}  // namespace quorvex::tools::edit
