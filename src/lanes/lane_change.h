#pragma once
// The changes of the lane state that the bindings file's journal carries one by one, as the
// operations make them: a side chat seated or unseated, a binding made, changed or dropped. Each
// sets one entry (a window's chat present or absent, a chat's binding or none), so a run of them
// read again over a state that already holds a first part of them ends where the run ends.
// Every other change (layouts, columns) is saved by writing the file whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lanes/chat_binding.h"

namespace quorvex::lanes {

struct LaneChange {
  enum class Kind { Seat, Unseat, Bind, Unbind };
  Kind kind = Kind::Seat;
  std::string window;   // Seat, Unseat
  std::string chat_id;  // every kind
  ChatBinding binding;  // Bind: the chat's whole binding after the change
};

// The changes made since the last write took them, in the order they were made (each recorded
// under the lock of the map it changed); `whole`: a change the journal does not carry was made.
struct PendingLaneChanges {
  std::vector<LaneChange> changes;
  bool whole = false;
};

// What the bindings file and its journal hold, as the last write left them: known only once a
// write of this run wrote the file whole (before that the next write writes it whole).
struct LaneFileMark {
  bool known = false;
  std::uint64_t base_sum = 0;     // text_sum of the file's text
  std::size_t base_bytes = 0;     // its length
  std::size_t journal_bytes = 0;  // what the journal holds (0: no journal)
};

}  // namespace quorvex::lanes
