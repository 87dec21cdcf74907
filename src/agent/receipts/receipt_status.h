#pragma once
// Whether a tool result counts as failed for its receipt, and the one-line receipt of a browser action.

#include <optional>
#include <string>

#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools::wire {

// By the trimmed "wireKind": a duplicate-call redirect never fails, a rejection always does, a repeated
// request never does; then any error fails; an inspect fails without a complete seat, a browser action when
// "ok" is false, a mutation without completed changes, a terminal run when it was rejected or failed.
bool tool_receipt_status(const ToolResult& result);

// What of a browser action's result its receipt shows. Read loosely: each member is its trimmed text, or
// empty when missing or of another JSON type.
struct BrowserReceiptResult {
  std::string action;
  std::string url;
  std::string target;
  std::string requested_url;  // "requestedUrl"
};
const records::RecordDescription<BrowserReceiptResult>& describe(records::Tag<BrowserReceiptResult>);

// "✓ Typed into <target>", "✓ Clicked <target>", "✓ Inspected <url>" and the like by the action; none
// for an empty action.
std::optional<std::string> browser_receipt_line(const BrowserReceiptResult& result);

}  // namespace quorvex::tools::wire
