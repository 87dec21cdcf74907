#pragma once
// The text the model reads for a failed tool result: its family's heading and the result's error (else its
// content), or the text its family words of that detail; a failed terminal run its receipt text or error.

#include <string>

#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {

// What a failure text reads of a result (of its outcome, result_outcome.h), each text trimmed.
struct FailedResultTexts {
  std::string error;
  std::string content;
  std::string receipt_text;        // "receiptText"
  std::string snake_receipt_text;  // "receipt_text", which older terminal results carry
};

// What a failure text reads of the result's outcome.
FailedResultTexts read_failed_result_texts(const ToolResult& result);

// By the trimmed "wireKind": a failed terminal run terminal_receipt_text_or_error; else the error (else
// content) as its family words it (ToolFamily::failure_text), else below its family's failure heading (else
// "Tool failed.").
std::string build_tool_failure_result(const ToolResult& result);

// The receipt text of a terminal result ("receiptText", else "receipt_text"), else "Terminal failed: "
// and its error, else "Terminal command failed.".
std::string terminal_receipt_text_or_error(const FailedResultTexts& texts);

}  // namespace quorvex::tools::wire
