#pragma once
// The argument texts a tool receipt shows for a call (its "emittedArguments" as the tool wire records
// them), the merge of two such texts, the compaction of old calls' arguments, and the failure text the
// model reads for a failed tool result.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {

// {"paths": [...]} as a wire argument text.
std::string inspect_wire_arguments(std::vector<std::string> paths);

// {"query": q} for fewer than two queries (q untrimmed, "" for none), else {"queries": [...]}.
std::string query_wire_arguments(std::vector<std::string> queries);

// The emitted arguments of a file-mutation receipt, rebuilt from the call's "emittedArguments" (an object,
// or the text of one) and, where they lack a path or content, from its first completed change: `path` and
// `content` for files_create_new; the edit entries (or the single edit's texts) for files_make_edits; the
// anchor, text and side for files_prepend_or_append_to_exact_match_text. The caller mints the object.
Json file_edit_receipt_details(std::string_view tool_name, const Json& result);

// The overlay's members merged into the base object: new keys added, differing strings kept both as
// [base, overlay], arrays extended by the overlay's new elements. When either text is no object, the other.
std::string merge_wire_arguments(std::string_view base, std::string_view overlay);

// JSON arguments without their bulky texts (content, exact and replacement texts), also inside
// "arguments", "edits", "actions" and "payloads"; text that is no JSON comes back unchanged.
std::string compact_tool_call_arguments(std::string_view arguments);

// The text the model reads for a failed tool result: by its "wireKind", a label and the trimmed error (else
// content); a failed mutation shows its error alone; a failed terminal run its receipt text or error.
std::string build_tool_failure_result(const ToolResult& result);

// The elements of the array under `key`; none when the value is no object or the member no array.
std::vector<Json> json_array_field_or_empty(const Json& object, std::string_view key);

// The receipt text of a terminal result ("receiptText", else "receipt_text", trimmed), else
// "Terminal failed: " and its trimmed error, else "Terminal command failed.".
std::string terminal_receipt_text_or_error(const Json& result);

}  // namespace quorvex::tools::wire
