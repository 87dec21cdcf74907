#pragma once
// The request lists of one turn's traces while the turn runs. Each wake's trace keeps the request it
// sent ("rawRequestBody"), and each request repeats the one before and adds to it, so a turn of many
// rounds would hold as many copies of its conversation until it is stored. The turn keeps its latest
// request whole instead: every earlier trace with a "rawRequestBody" whose "messages" is an array has
// that array replaced by the count of its leading messages that are the next such trace's
// (kMessagesSharedWithNext) and the messages after them (kMessagesAfterShared). The trace writer
// (model_call_traces.h) makes each list whole again before it stores the trace, so a stored trace
// reads back as it was sent.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::brain {

inline constexpr std::string_view kMessagesSharedWithNext = "messagesSharedWithNext";
inline constexpr std::string_view kMessagesAfterShared = "messagesAfterShared";

// Shares the lists of every trace but the last that holds one whole, walking back from the end until
// it meets a trace that already shares (those before it share too).
void share_turn_request_messages(std::vector<Json>& traces);

// The request list a trace holds whole; null when it has none or shares it.
const Json* whole_request_list(const Json& trace);

// True when the trace holds its request list as a count shared with the next list and its own rest.
bool shares_request_list(const Json& trace);

// The whole request list of a sharing trace, given the whole list of the next trace that has one;
// none when the trace does not share, or its count does not fit `next` (or there is none).
std::optional<Json> whole_request_list_of(const Json& trace, const Json* next);

}  // namespace quorvex::brain
