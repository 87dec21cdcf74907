#pragma once
// How a call that ran is restated in the conversation's tool-calls message (its entry of the fire
// receipt, agent/receipts/fire_receipt.h), and the readers of a result the tool families' restatements
// share.

#include <string>
#include <string_view>
#include <vector>

#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools {

// One entry of the fire receipt.
struct FiredToolCall {
  std::string name;                  // the tool name to write for the call; may be empty
  std::string arguments;             // the arguments to write, as compact JSON text; may be empty
  bool keep_call_arguments = false;  // only the name may replace the call's own; the call keeps its arguments

  bool operator==(const FiredToolCall&) const = default;
};

// The name, or `fallback` when it is empty.
std::string fired_name_or(const std::string& name, std::string_view fallback);

// The canonical wire name of a name, the name itself when no tool answers to it, `fallback` when empty.
std::string fired_canonical_name_or(const std::string& name, std::string_view fallback);

// The trimmed texts of a list, blank ones and non-texts left out; none when it is no list.
std::vector<std::string> trimmed_text_list(const Json* list);

// The queries a call ran: `queries` (trimmed, blank ones left out), with the trimmed `query` put in front
// when it is not blank and not listed.
std::vector<std::string> query_list(std::vector<std::string> queries, std::string_view query);


// The call's arguments as an object: the parsed object, or the object a text holds; else empty.
Json emitted_object(const ToolResult& result);

}  // namespace quorvex::tools
