#pragma once
// The fire receipt of a tool round: how each call of the round was actually fired, so that the assistant's
// tool-calls message in the conversation history shows the call under its canonical wire name and with the
// arguments the tool ran with (the sanitised terminal command, the query list, the minted file edits, the
// questions as asked). Calls of a few kinds (workspace queries and reads, browser calls, failed calls) keep
// the arguments the model wrote and only take the name their result carries. A call that arrived in several
// transport parts ("<id>:p1", "<id>:p2") gets one entry, merged from its parts' results.
//
// The entries of the single kinds (questions, MCP, whiteboard, snippets, file edits) and the merge of two
// argument texts are those the code of those kinds words. A terminal run's entry carries what the command
// sought: its canonical text (terminal/command_intent.h), without leading `cd` steps and pipe tail.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/json.h"

namespace quorvex::tools {

// One entry of the fire receipt.
struct FiredToolCall {
  std::string name;                  // the tool name to write for the call; may be empty
  std::string arguments;             // the arguments to write, as compact JSON text; may be empty
  bool keep_call_arguments = false;  // only the name may replace the call's own; the call keeps its arguments

  bool operator==(const FiredToolCall&) const = default;
};

// Call id → how the call was fired.
using FireReceipt = std::unordered_map<std::string, FiredToolCall>;

// The fire receipt of a round result (the object of tool_round_result_json): reads its `results` array only;
// any other value gives an empty receipt. A successful skill load gets no entry.
FireReceipt fire_tool_receipts(const Json& round_result);

// The name and arguments to write for a call named `call_name` that has the entry.
FiredToolCall resolve_fired_tool_call(const FiredToolCall& entry, std::string_view call_name);

// {canonical wire name, the minted object}; none for a blank or unknown name.
std::optional<FiredToolCall> fired_call_for_name(std::string_view name, const Json& arguments);

}  // namespace quorvex::tools
