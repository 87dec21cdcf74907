#pragma once
// What a traced request body carries between the request that wrote it and the trace store.

#include <cstddef>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvex {

// Set to true in a traced request body whose "messages" are given as the trace part ids (records/trace_part_id.h,
// level 0) of the compact JSON texts they were sent as: a turn's own requests record their messages so, and hand
// the texts to the trace store beside the traces (SentMessageTexts), which keeps each text as it is under its id
// and reads it back as the object it writes. The ids are named once, by the code that wrote the texts.
inline constexpr std::string_view kMessagesAsPartIds = "messagesAsPartIds";

// The texts a turn's requests sent, by their part ids. Each is shared with the kept wire text it was sent from,
// so a turn holds every text it sent once, however many of its requests repeat it.
// Looked up by any text of the id, without a copy of it.
struct SentMessageTextIdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
};
using SentMessageTexts = std::unordered_map<std::string, std::shared_ptr<const std::pmr::string>, SentMessageTextIdHash,
                                            std::equal_to<>>;

}  // namespace quorvex
