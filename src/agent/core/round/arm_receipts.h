#pragma once
// The receipt of a call whose arm ran it to an outcome of its own (a read, a query, a terminal
// send or stop): the call's head, status, label, result and observation, the metadata
// {"workspaceRuntime": true}, and the wire kind stamped on it and on its metadata. And the text a
// blocking job's failure is reported with.

#include <exception>
#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/core/round/tool_receipt.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools {

ToolReceipt build_outcome_receipt(const ToolCall& call, std::string_view status, std::string label, std::string result,
                                  Json observation, std::string_view wire_kind);

// The exception's message (its type's name when it has none).
std::string failure_text(const std::exception& error);

}  // namespace quorvex::tools
