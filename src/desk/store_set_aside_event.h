#pragma once
// Telling every window that a store was set aside, so that a history or snippet library that now
// looks empty is explained: the brain notify event with {"action":"store_set_aside", "store",
// "path", "setAsidePath", "reason"}.

#include <filesystem>
#include <utility>
#include <vector>

#include "brain/sound_brain_stores.h"
#include "store/set_aside.h"
#include "support/json.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::desk {

Json store_set_aside_payload(const store::SetAsideStore& report);

// One event per report, in order; nothing for an empty list. Emitting never fails the caller.
void emit_stores_set_aside(shell::App& app, const std::vector<store::SetAsideStore>& reports);

// Runs `work` on a brain store that can serve (brain/sound_brain_stores.h) and tells every window of
// a store set aside on the way.
template <class Work>
auto run_on_sound_brain(shell::App& app, const std::filesystem::path& store_file, Work&& work)
    -> decltype(work()) {
  std::vector<store::SetAsideStore> set_aside;
  auto outcome = brain::run_on_sound_brain(store_file, set_aside, std::forward<Work>(work));
  emit_stores_set_aside(app, set_aside);
  return outcome;
}

}  // namespace quorvex::desk
