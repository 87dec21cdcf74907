#pragma once
// The layout audit: a page's layout snapshot (the value the capture script returns in the page)
// read into nodes, scrollers and sibling groups, checked against the receipt rules, and written as
// a text report the model can reason about.

#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::layout_audit {

// The report text (from "━━━ LAYOUT AUDIT ━━━" to "━━━ END LAYOUT AUDIT ━━━") of the snapshot the
// capture script returned (also accepted inside a DevTools Runtime.evaluate reply), or the reader's
// error.
Result<std::string> audit_layout_report_text(const Json& snapshot);

}  // namespace quorvex::layout_audit
