#pragma once
// The calls a stored trace's `tool_calls_json` column lifts out of its object: the trace's own
// "toolCalls" when they are a non-empty array, else its response's. The column of a trace whose
// stored object holds those calls (in its text, or in a part it names: trace_request_parts.h) keeps
// no second copy of them: it holds kToolCallsInTraceText, and a reader takes the calls from the
// object read back. Rows written before hold the calls' text itself.

#include <string_view>

#include "support/json.h"

namespace quorvex::brain {

inline constexpr std::string_view kToolCallsInTraceText = "";

// The lifted calls, or none when the trace has none of them.
const Json* lifted_tool_calls(const Json& trace);

// The value a reader gives the column: the lifted calls, or an empty array.
Json lifted_tool_calls_value(const Json& trace);

}  // namespace quorvex::brain
