#pragma once
// The layout audit: a page's layout snapshot (the value the capture script returns in the page)
// read into nodes, scrollers and sibling groups, checked against the receipt rules, and written as
// a text report the model can reason about. Pure computations: no files, no connections, no state.

#include <string>

#include "layout_audit/layout_audit_report.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::layout_audit {

// The report of the snapshot the capture script returned (also accepted inside a DevTools
// Runtime.evaluate reply, or part of one), or the reader's error text.
Result<LayoutAudit> audit_layout_snapshot(const Json& snapshot);

// The report text (from "━━━ LAYOUT AUDIT ━━━" to "━━━ END LAYOUT AUDIT ━━━") of the snapshot the
// capture script returned (also accepted inside a DevTools Runtime.evaluate reply), or the reader's
// error.
Result<std::string> audit_layout_report_text(const Json& snapshot);

}  // namespace quorvex::layout_audit
