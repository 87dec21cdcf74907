#pragma once
// The receipt line of a browser action: what it typed into, clicked, inspected or otherwise did.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/round_summary_item.h"
#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

// What of a browser action's result its receipt shows and whether it went through. Read loosely: each
// text is its trimmed text, or empty when missing or of another JSON type; "ok" is kept only when a flag.
// A browser call's result keeps it as its answer (browser_tool_call.h), the same as read from its members.
struct BrowserReceiptResult {
  std::string action;
  std::string url;
  std::string target;
  std::string requested_url;  // "requestedUrl"
  std::optional<bool> ok;
  bool operator==(const BrowserReceiptResult&) const = default;
};
const records::RecordDescription<BrowserReceiptResult>& describe(records::Tag<BrowserReceiptResult>);

// "✓ Typed into <target>", "✓ Clicked <target>", "✓ Inspected <url>" and the like by the action; none
// for an empty action.
std::optional<std::string> browser_receipt_line(const BrowserReceiptResult& result);

// The receipt lines of a browser result: its action line (none without an action), or NothingToReport
// when it failed.
std::vector<RoundSummaryItem> browser_receipt_lines(const ToolResult& result, bool failed);

// Whether a browser result without an error counts as failed: when its "ok" is the flag false.
bool browser_result_failed(const ToolResult& result);

}  // namespace quorvex::tools
