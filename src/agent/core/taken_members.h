#pragma once

// Taking a result's listed members out into records, where writing the records back gives the
// same bytes: a list of entries, each read only when it is written back member for member, and
// beside it a list of blocks kept as they came.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// An integer written back the same as a signed 64-bit value.
inline bool is_written_int64(const Json& value) {
  if (!value.is_number_integer()) return false;
  return !value.is_number_unsigned() ||
         value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

template <class Entry>
struct TakenMembers {
  std::vector<Entry> entries;
  std::vector<Json> blocks;
};

// Takes `list_key` (and `blocks_key` beside it) out of `members` when every entry reads through
// `read` and the blocks, where present, are a list that is not empty; `members` is left as it was
// otherwise. An empty list of entries is taken only where `empty_list_taken`.
template <class Entry, class Read>
std::optional<TakenMembers<Entry>> take_listed_members(Json& members, std::string_view list_key,
                                                       std::string_view blocks_key, bool empty_list_taken,
                                                       Read read) {
  if (!members.is_object()) return std::nullopt;
  auto listed = members.find(list_key);
  if (listed == members.end() || !listed->is_array()) return std::nullopt;
  if (listed->empty() && !empty_list_taken) return std::nullopt;
  auto blocks = members.find(blocks_key);
  if (blocks != members.end() && (!blocks->is_array() || blocks->empty())) return std::nullopt;
  TakenMembers<Entry> taken;
  taken.entries.reserve(listed->size());
  for (const Json& entry : *listed) {
    std::optional<Entry> read_entry = read(entry);
    if (!read_entry) return std::nullopt;
    taken.entries.push_back(std::move(*read_entry));
  }
  if (blocks != members.end()) {
    taken.blocks = std::move(blocks->get_ref<Json::array_t&>());
    members.erase(blocks);
  }
  members.erase(listed);
  return taken;
}

}  // namespace quorvex::tools
