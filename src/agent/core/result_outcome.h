#pragma once
// What the readers every result passes after its tool's arm ask of it, whatever its tool: whether the round
// redirected the call ("code"), its error, its content, its receipt texts, the count and last command of
// a repeated call, the text shown for it, and whether the architecture settled it. The receipt's status and
// lines, the message the model reads and the failure text read it once through result_outcome.
//
// Every result a round builds keeps this view of its typed answer beside its record
// (make_tool_answer(record, outcome)), and so does a result read in from JSON whose tool reads its answer
// where it comes in (ToolFamily::read_in_answer): the view then read from its members. Each text is
// trimmed, empty when missing or of another JSON type.

#include <cstdint>
#include <string>

#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

struct ResultOutcome {
  std::string code;
  std::string error;
  std::string content;
  std::string receipt_text;        // "receiptText"
  std::string snake_receipt_text;  // "receipt_text"
  std::string last_command;        // "lastCommand"
  std::string display_result;      // "displayResult"
  std::uint64_t executed_count = 0;   // "executedCount": a count, else 0
  bool architecture_settled = false;  // "architectureSettled" is the flag true
  bool operator==(const ResultOutcome&) const = default;
};
const records::RecordDescription<ResultOutcome>& describe(records::Tag<ResultOutcome>);

// The view the result's answer keeps (an answer keeping none says nothing), else its members read as one
// (a result whose answer was dropped when it was written over).
ResultOutcome result_outcome(const ToolResult& result);

// The view of a result's members read as one: how a result read in from JSON, or one written over, says
// what it ended with.
ResultOutcome read_result_outcome(const Json& members);

}  // namespace quorvex::tools
