#pragma once
// The fire receipt of a tool round: how each call of the round was actually fired, so that the assistant's
// tool-calls message in the conversation history shows the call under its canonical wire name and with the
// arguments the tool ran with (the sanitised terminal command, the query list, the minted file edits, the
// questions as asked). Calls of a few kinds (workspace queries and reads, browser calls, failed calls) keep
// the arguments the model wrote and only take the name their result carries. A call that arrived in several
// transport parts ("<id>:p1", "<id>:p2") gets one entry, merged from its parts' results.
//
// The argument builders of the single kinds (questions, MCP, whiteboard, snippets, file edits), the merge of
// two argument texts and the focus of a terminal command belong to the code of those kinds; the fire receipt
// takes them through `FireEntryBuilders`, which the composition binds to them once.

#include <functional>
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

struct FireEntryBuilders {
  // (tool result, the trimmed name the result carries) → the entry of a result of that kind.
  using EntryOf = std::function<FiredToolCall(const Json& result, const std::string& name)>;
  EntryOf ask;         // {"questions": [...]} as asked, or the keep flag when there were none
  EntryOf mcp;         // {"server", "tool"}
  EntryOf whiteboard;  // {"title", "sceneCount"}
  EntryOf snippet;     // {"id"} or {"query"}
  // (tool name, file-edit result) → the arguments as fired, in line with the changes the result records as
  // done.
  std::function<Json(const std::string& name, const Json& result)> file_edit_arguments;
  // (earlier arguments text, later arguments text) → the merged arguments text.
  std::function<std::string(const std::string& earlier, const std::string& later)> merge_arguments;
  // (command) → the short form of what a terminal command is about ("" for none).
  std::function<std::string(const std::string& command)> terminal_command_focus;
};

// The fire receipt of a round result (the object of tool_round_result_json): reads its `results` array only;
// any other value gives an empty receipt. A successful skill load gets no entry.
FireReceipt fire_tool_receipts(const Json& round_result, const FireEntryBuilders& builders);

// The name and arguments to write for a call named `call_name` that has the entry.
FiredToolCall resolve_fired_tool_call(const FiredToolCall& entry, std::string_view call_name);

// {canonical wire name, the minted object}; none for a blank or unknown name.
std::optional<FiredToolCall> fired_call_for_name(std::string_view name, const Json& arguments);

}  // namespace quorvex::tools
