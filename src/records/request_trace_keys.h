#pragma once
// Keys that a traced request body carries between the request that wrote it and the trace store.

#include <string_view>

namespace quorvex {

// Set to true in a traced request body whose "messages" are given as the compact JSON texts they were
// sent as (strings): a turn's own requests record their messages so, and the trace store keeps each text
// as it is and reads it back as the object it writes.
inline constexpr std::string_view kMessagesAsSentTexts = "messagesAsSentTexts";

// Beside kMessagesAsSentTexts: each text's trace part id (records/trace_part_id.h, level 0), in the order of
// "messages", as the writer of the texts named them once. The trace store takes these ids as given, so they
// are set only by the code that wrote the texts, and the body's texts are not changed after.
inline constexpr std::string_view kMessagePartIds = "messagePartIds";

}  // namespace quorvex
