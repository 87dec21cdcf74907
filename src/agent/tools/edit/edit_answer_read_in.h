#pragma once
// The typed answer of an edit result that comes in as JSON (a door, a test's fixture), read once from its
// members where it comes in (the edit family's read_in_answer, called by tool_result_from_json): the
// EditAnswer its members read back into, which the readers after the arm take as they take the answer of
// a result the round built (edit_answer_records.h), and the views the readers below the tools take, each
// read of the members as those readers read a result that keeps none (its outcome, the paths it asks to
// seat, the files it changed).

#include <memory>

#include "agent/core/read_in_answer.h"
#include "agent/core/tool_answer.h"
#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_result.h"
#include "support/json.h"

namespace quorvex::tools::edit {

// The answer a result's members read back into:
// - each item of "completedChanges" when a list (an item that is no object an empty change): its "kind",
//   "path", "old_content" and "new_content" as written (empty when no text), "complete_file" only when
//   the flag true, its byte count "content_bytes", else "bytes_written" (an integer, below 0 as 0), its
//   start line "start_line", else "start", when above 0;
// - the failures of "applyFailures" when it is there, its file checks and toolchains, each as the texts of
//   a mutation result read them (EditResultTexts);
// - the texts of "inspectPaths" and of "previous_file_reads_no_longer_needed" as written, "error" when a
//   text and "stopped" when the flag true.
EditAnswer read_edit_answer(const Json& members);

// The typed answer of an edit result read in: read_edit_answer of its members, with its outcome, the
// paths it asks to seat and the files it changed read of the same members.
std::shared_ptr<const ToolAnswer> read_in_edit_answer(const ToolResult& result);

// The edit's answer of a result, as every reader after the arm takes it: the one the result keeps (the
// round's, or the one it was read in with), else its members read as one (read_edit_answer) for a result
// that keeps none (one made of members alone, or one that answered otherwise).
class EditAnswerOf : public AnswerRecord<EditAnswer> {
 public:
  explicit EditAnswerOf(const ToolResult& result) : AnswerRecord(result, &read_edit_answer) {}
};

}  // namespace quorvex::tools::edit
