#pragma once
// A stored object read once into a view of its members: a struct of pointers, one per member a stored form
// names, filled in one pass over the object, with `others` telling whether the object holds any member the
// form does not name.
//
//   struct BlockMembers { const Json* path = nullptr; const Json* start = nullptr; bool others = false; };
//   constexpr JsonMemberName<BlockMembers> kBlockMembers[] = {{"path", &BlockMembers::path},
//                                                            {"start", &BlockMembers::start}};
//   const BlockMembers members = json_members(block, kBlockMembers);
//
// The pointers stay valid while the object is neither changed nor destroyed. A value that is no object
// has no members.

#include <cstddef>
#include <string_view>
#include <utility>

#include "support/json.h"

namespace quorvex {

template <class Members>
using JsonMemberName = std::pair<std::string_view, const Json* Members::*>;

template <class Members, std::size_t N>
Members json_members(const Json& object, const JsonMemberName<Members> (&names)[N]) {
  Members members;
  if (!object.is_object()) return members;
  for (const auto& [key, value] : object.items()) {
    bool named = false;
    for (const auto& [name, member] : names) {
      if (key != name) continue;
      members.*member = &value;
      named = true;
      break;
    }
    members.others = members.others || !named;
  }
  return members;
}

}  // namespace quorvex
