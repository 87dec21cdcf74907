#pragma once
// The body of files_make_edits: one call carries one or more edits, each naming a file (or
// leaving it to the turn's seated files), a piece of exact text in it and the text that replaces
// it. The edits of each file are applied in order, each to the text the ones before it left; a
// failed edit is skipped without stopping the others; each file is written at most once, and only
// when at least one of its edits applied. Files whose extension marks them binary are refused.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/tools/edit/edit_context.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools::edit {

inline constexpr std::string_view kNoEditsMessage =
    "files.make_edits requires edits[] of {path, exact_text_to_replace, replacement_text} triples.";
inline constexpr std::string_view kEditNeedsPathMessage =
    "files.make_edits needs a path when more than one seated file could take this edit.";
inline constexpr std::string_view kNoBytesWrittenMessage = "Write returned no bytesWritten receipt.";

// The seated paths in their normal form (paths::rooted_path_form_or_empty), empty ones dropped, without
// repeats, in byte order.
std::vector<std::string> seated_path_candidates(const std::vector<std::string>& seated_paths);

// The path an edit applies to: its own path in normal form; else the one seated file; else, with
// a quote, the one seated text file that contains it. Empty when none can be chosen.
std::string resolve_edit_path(const EditContext& context, std::string_view path,
                              const std::vector<std::string>& seated_paths, std::string_view exact_text);

EditResult apply_file_edits(const EditContext& context, const ToolCall& call,
                                const std::vector<std::string>& seated_paths);

}  // namespace quorvex::tools::edit
