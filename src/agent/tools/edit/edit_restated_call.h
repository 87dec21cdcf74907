#pragma once
// The arguments of a file-edit call as it was fired, for its restatement in the conversation.

#include <string_view>

#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools {

// The arguments of a file-edit call as it was fired: the call's arguments (an object, or the text of one)
// with what the result's completed changes add where they lack a path or content: `path` and `content`
// for files_create_new; the edit entries (or the single edit's texts) for files_make_edits; the anchor,
// text and side for files_prepend_or_append_to_exact_match_text.
Json file_edit_receipt_details(std::string_view tool_name, const ToolResult& result);

}  // namespace quorvex::tools
