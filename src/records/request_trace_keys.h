#pragma once
// Keys that a traced request body carries between the request that wrote it and the trace store.

#include <string_view>

namespace quorvex {

// Set to true in a traced request body whose "messages" are given as the compact JSON texts they were
// sent as (strings): a turn's own requests record their messages so, and the trace store keeps each text
// as it is and reads it back as the object it writes.
inline constexpr std::string_view kMessagesAsSentTexts = "messagesAsSentTexts";

}  // namespace quorvex
