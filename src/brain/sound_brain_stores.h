#pragma once
// Running a store operation on workspace brain stores that can serve. Each store is vetted first
// (brain_vetting.h); when the operation then fails because a store turns out damaged (a page cut
// off, a file overwritten), that store is set aside and the operation runs once more, on a fresh
// store, as it would have had the damage been found when the store was first opened. Nothing goes
// unseen: every setting aside is added to the caller's list for it to tell the window, and the old
// file keeps its data under its set-aside name.

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "brain/brain_vetting.h"
#include "sqlite/set_aside.h"
#include "support/result.h"

namespace quorvex::brain {

// `work` returns a Result or a Status and may open any of `stores` (each named once) as often as it
// likes; it runs at most twice.
template <class Work>
auto run_on_sound_brains(const std::vector<std::filesystem::path>& stores,
                         std::vector<sqlite::SetAsideStore>& set_aside, Work&& work) -> decltype(work()) {
  using Outcome = decltype(work());
  std::vector<std::uint64_t> generations;
  for (const auto& file : stores) {
    auto vetted = vet_workspace_brain(file);
    if (!vetted.ok()) return Outcome(Err(vetted.error()));
    if (*vetted) set_aside.push_back(std::move(**vetted));
    generations.push_back(brain_set_aside_generation(file));
  }
  Outcome outcome = work();
  if (outcome.ok()) return outcome;
  bool replaced = false;
  for (std::size_t i = 0; i < stores.size(); ++i) {
    auto damage = set_aside_damaged_workspace_brain(stores[i], outcome.error(), generations[i]);
    if (!damage.ok()) return Outcome(Err(outcome.error() + " (" + damage.error() + ")"));
    if (damage->set_aside) set_aside.push_back(std::move(*damage->set_aside));
    replaced = replaced || damage->replaced;
  }
  if (!replaced) return outcome;
  return work();
}

// The same for one store.
template <class Work>
auto run_on_sound_brain(const std::filesystem::path& store_file, std::vector<sqlite::SetAsideStore>& set_aside,
                        Work&& work) -> decltype(work()) {
  return run_on_sound_brains({store_file}, set_aside, std::forward<Work>(work));
}

}  // namespace quorvex::brain
