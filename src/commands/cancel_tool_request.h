#pragma once
// The request of `vantor_host_chat_turn_cancel_tool`: which tool call of which
// chat to cancel.
//
// Read from an object {threadId, callId} (other keys ignored) or from the
// array [threadId, callId]. Both fields are required strings.
//
// A key given twice cannot be seen here: the argument object arrives already
// parsed and the JSON parser keeps the last value of a repeated key. The
// duplicate check belongs to the record reader that works from the raw text.

#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

struct HostChatTurnCancelToolRequest {
  std::string thread_id;  // threadId
  std::string call_id;    // callId
};

Result<HostChatTurnCancelToolRequest> read_host_chat_turn_cancel_tool_request(const Json& value);

}  // namespace quorvex::commands
