#pragma once
// Reading a layout snapshot: from the value the capture returned (or a DevTools Runtime.evaluate
// reply, or part of one, that holds it), from JSON text, or from a parsed JSON value. Records come
// as objects (keyed) or arrays (positional, fields in declared order); a fault ends the read with
// one message.

#include <string>
#include <string_view>

#include "layout_audit/core/layout_snapshot.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::layout_audit {

// Finds the snapshot at /result/result/value, /result/value, a `value` member or the value itself
// (the first that resolves decides) and reads it. Errors: "layout snapshot object: <message>",
// "layout snapshot JSON: <message with line and column>", or "layout snapshot: evaluate returned
// neither object nor JSON string".
Result<LayoutSnapshot> parse_layout_snapshot(const Json& value);

// The record readers, without prefix: from JSON text (messages carry the line and column) and
// from a parsed value (members visited in ascending key order).
Result<LayoutSnapshot> read_layout_snapshot_text(std::string_view text);
Result<LayoutSnapshot> read_layout_snapshot_value(const Json& value);

}  // namespace quorvex::layout_audit
