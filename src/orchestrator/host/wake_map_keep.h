#pragma once
// The workspace map a job run's wakes last minted, with what it was minted from, kept while the folder
// stands: a wake whose map inputs (the coding chat's folder, the salience query and how the folder stands:
// its tree generation, index store and file policy) are those of the kept map is handed its text without
// the folder being listed and ranked again. A coding turn of the job that may have changed the folder
// drops it, so the next wake mints anew.
//
//   keep.text_for(inputs, mint);   // a wake's map
//   keep.drop();                   // after a coding turn that wrote or ran anything
//
// The run loop's wake and the lookahead wake beside a coding turn share one keep; it takes a lock, never
// held while a map is minted. A mint that began before a drop is handed back but not kept.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "agent/loop/state/turn_map_mint.h"

namespace quorvex::orchestrator::host {

class WakeMapKeep {
 public:
  // The kept text when its inputs are `inputs`, else `mint`'s (kept when nothing dropped the keep meanwhile).
  std::optional<std::string> text_for(host_turn::TurnMapInputs inputs, const host_turn::MapMint& mint);
  // Forgets the kept map.
  void drop();

 private:
  std::mutex mutex_;
  std::optional<host_turn::TurnMapMint> kept_;
  std::uint64_t drops_ = 0;
};

}  // namespace quorvex::orchestrator::host
