#pragma once
// The executable tool calls of a model reply, and the notes on calls that were refused or salvaged
// on the way from the transport to the dispatcher.

#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::turn {

struct ExpandedToolCall {
  std::string id;                      // the call's id, trimmed, or a synthetic one
  std::string name;                    // the canonical action name
  std::string transport_tool_call_id;  // the same id as `id`
  Json arguments;                      // after salvage and list normalisation
  bool transport_truncated_mid_write = false;  // a file write whose arguments were cut off and closed
  // Arguments cut off in transport of a tool that neither writes files nor only reads: the call is shown and
  // answered with a refusal, never run.
  bool transport_cut_not_run = false;
};
// Written as {id, name, arguments, transportToolCallId} in the turn's feed events (the truncation mark
// is not written).
const records::RecordDescription<ExpandedToolCall>& describe(records::Tag<ExpandedToolCall>);

// Written as {transportToolCallId, transportName, actionName, reason, detail} in the turn's feed events.
struct ToolCallExpandNote {
  std::string transport_tool_call_id;
  std::string transport_name;
  std::string action_name;
  std::string reason;
  std::string detail;
};
const records::RecordDescription<ToolCallExpandNote>& describe(records::Tag<ToolCallExpandNote>);

struct ToolCallExpansion {
  std::vector<ExpandedToolCall> calls;   // in the order of the transport calls
  std::vector<ToolCallExpandNote> notes;  // in the order they arose
};

}  // namespace quorvex::turn
