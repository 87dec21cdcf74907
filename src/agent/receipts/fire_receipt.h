#pragma once
// The fire receipt of a tool round: how each call of the round was actually fired, so that the assistant's
// tool-calls message in the conversation shows the call under its canonical wire name and with the
// arguments the tool ran with (the terminal command it ran, the query list, the file edits as made, the
// questions as asked). Calls of a few kinds (workspace queries and reads, browser calls, failed calls)
// keep the arguments the model wrote and only take the name their result carries. A call that arrived in
// several transport parts ("<id>:p1", "<id>:p2") gets one entry, merged from its parts' results. A
// successful skill load gets no entry: its skill text is seated in a message of its own. Each tool family
// says how a successful call of it is restated (agent/core/tool_unit.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools {

// Call id -> how the call was fired.
using FireReceipt = std::unordered_map<std::string, FiredToolCall>;

// The fire receipt of a round's results, in their order. A result's call id is its trimmed transport id,
// else its trimmed id without a part suffix; a result with neither is left out.
FireReceipt fire_tool_receipts(std::span<const ToolResult> results);

// The name and arguments to write for a call named `call_name` that has the entry: an entry that keeps
// the call's arguments gives its name as the tool's wire name (a name no tool answers to as it is);
// otherwise the entry's arguments (an object, else {}) minted under the wire name of the entry's name,
// else of the call's name, else the entry as it is.
FiredToolCall resolve_fired_tool_call(const FiredToolCall& entry, std::string_view call_name);

// {canonical wire name, the minted object}; none for a blank name or one no tool answers to.
std::optional<FiredToolCall> fired_call_for_name(std::string_view name, const Json& arguments);

// The merge of a later argument text into an earlier one: a blank or "{}" later text keeps the earlier
// one; an earlier text that is blank, "{}" or no object gives way to the later one; a later text that is
// no object keeps the earlier one. Two objects merge key by key: a new key is added; two different texts
// become [earlier, later] (an empty later text changes nothing); two arrays become the earlier array and
// the later items it lacks; anything else keeps the earlier value.
std::string merge_wire_arguments(std::string_view earlier, std::string_view later);

}  // namespace quorvex::tools
