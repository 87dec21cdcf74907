#pragma once

// Taking a result's listed members out into records that write back the same bytes: a list of
// entries, each read into its record (which keeps an entry as it came when it would not write it
// back member for member), and beside it a list of blocks kept as they came.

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
  bool listed = false;         // the list of entries came (perhaps empty)
  bool blocks_listed = false;  // the list of blocks came (perhaps empty)
};

// Takes `list_key` and `blocks_key` out of `members`, each when it is a list, every entry read through `read`
// and the blocks kept as they came; none (and `members` left as it was) when neither is a list. A member that
// is no list stays.
template <class Entry, class Read>
std::optional<TakenMembers<Entry>> take_listed_members(Json& members, std::string_view list_key,
                                                       std::string_view blocks_key, Read read) {
  if (!members.is_object()) return std::nullopt;
  auto listed = members.find(list_key);
  const bool has_list = listed != members.end() && listed->is_array();
  auto blocks = members.find(blocks_key);
  const bool has_blocks = blocks != members.end() && blocks->is_array();
  if (!has_list && !has_blocks) return std::nullopt;
  TakenMembers<Entry> taken;
  taken.listed = has_list;
  taken.blocks_listed = has_blocks;
  if (has_list) {
    taken.entries.reserve(listed->size());
    for (const Json& entry : *listed) taken.entries.push_back(read(entry));
  }
  if (has_blocks) {
    taken.blocks = std::move(blocks->get_ref<Json::array_t&>());
    members.erase(blocks);
  }
  if (has_list) members.erase(members.find(list_key));
  return taken;
}

}  // namespace quorvex::tools
