#pragma once
// Lists read out of loose JSON documents (tool-call arguments, tool results, settings): the array found
// under the caller's key is walked in order, each element gives one item or nothing by the reader's rule,
// and nothing ever fails. A missing source, or one that is not an array, gives the empty list. Texts are
// trimmed of Unicode white space; duplicates stay.

#include <string>
#include <vector>

#include "brain/file_check_entry.h"
#include "records/stored/mcp_records.h"
#include "support/json.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::tools {

// Texts that are not blank, trimmed.
std::vector<std::string> read_trimmed_string_list(const Json& source);
// Texts, numbers (as the JSON writer prints them) and booleans ("true", "false") as trimmed texts, blank
// ones left out; null, arrays and objects give nothing.
std::vector<std::string> read_scalar_text_list(const Json& source);
// Texts in the normal form of workspace paths (paths::rooted_path_form_or_empty), those that normalise to
// nothing left out.
std::vector<std::string> read_normalized_path_list(const Json& source);
// The normalised `path` of each object of a mutation result's `completedChanges`.
std::vector<std::string> read_change_paths(const Json& source);
// The toolchain entries that read (toolchain_record_from_json).
std::vector<terminal::ToolchainRecord> read_toolchain_entries(const Json& source);
// The file-check entries that read (a non-blank `path`).
std::vector<brain::FileCheckEntry> read_file_check_entries(const Json& source);
// Each job's `question`, or its `query` when it has no `question` key, as written (untrimmed, blank kept);
// a key that holds no text gives nothing.
std::vector<std::string> read_job_questions(const Json& source);
// Each completed change's `message` as written, when it is a text that is not blank.
std::vector<std::string> read_change_messages(const Json& source);
// The servers that read as MCP server descriptions and have a non-blank id; others are dropped silently.
std::vector<records::stored::McpServerPayload> read_mcp_server_list(const Json& source);
// The elements of each result's `blocks` array (of any type), result after result.
std::vector<Json> collect_result_blocks(const Json& results);
// The same with `contextBlocks`.
std::vector<Json> collect_result_context_blocks(const Json& results);

}  // namespace quorvex::tools
