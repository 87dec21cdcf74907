#pragma once
// Running a store operation on workspace brain stores that can serve. Each store is vetted first
// (history_stores.h); when the operation then fails because a store turns out damaged (a page cut
// off, a file overwritten), that store is closed, dropped and set aside, and the operation runs once
// more, on a fresh store, as it would have had the damage been found when the store was first
// opened. Nothing goes unseen: every setting aside is added to the caller's list for it to tell the
// window, and the old file keeps its data under its set-aside name.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "brain/history_stores.h"
#include "sqlite/set_aside.h"
#include "support/result.h"

namespace quorvex::brain {

// The store objects an operation runs on, in the order their files were named.
using OpenHistoryStores = std::vector<std::shared_ptr<HistoryStore>>;

// `work(const OpenHistoryStores&)` returns a Result or a Status and gets the store object of each of
// `files` (each named once); it runs at most twice, the second time on the objects as they are then.
template <class Work>
auto run_on_sound_brains(HistoryStores& owner, const std::vector<std::filesystem::path>& files,
                         std::vector<sqlite::SetAsideStore>& set_aside, Work&& work)
    -> decltype(work(std::declval<const OpenHistoryStores&>())) {
  using Outcome = decltype(work(std::declval<const OpenHistoryStores&>()));
  std::vector<std::uint64_t> generations;
  for (const auto& file : files) {
    auto vetted = owner.vet(file);
    if (!vetted.ok()) return Outcome(Err(vetted));
    if (*vetted) set_aside.push_back(std::move(**vetted));
    generations.push_back(owner.set_aside_generation(file));
  }
  auto attempt = [&]() -> Outcome {
    OpenHistoryStores stores;
    for (const auto& file : files) {
      auto store = owner.open(file);
      if (!store.ok()) return Outcome(Err(store));
      stores.push_back(std::move(store).value());
    }
    return work(static_cast<const OpenHistoryStores&>(stores));
  };
  Outcome outcome = attempt();
  if (outcome.ok()) return outcome;
  bool replaced = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto damage = owner.set_aside_damaged(files[i], outcome.error_kind(), generations[i]);
    if (!damage.ok()) {
      return Outcome(Err(outcome.error() + " (" + damage.error() + ")", outcome.error_kind()));
    }
    if (damage->set_aside) set_aside.push_back(std::move(*damage->set_aside));
    replaced = replaced || damage->replaced;
  }
  if (!replaced) return outcome;
  return attempt();
}

// The same for one store: `work(HistoryStore&)`.
template <class Work>
auto run_on_sound_brain(HistoryStores& owner, const std::filesystem::path& file,
                        std::vector<sqlite::SetAsideStore>& set_aside, Work&& work)
    -> decltype(work(std::declval<HistoryStore&>())) {
  return run_on_sound_brains(owner, {file}, set_aside,
                             [&](const OpenHistoryStores& stores) { return work(*stores.front()); });
}

}  // namespace quorvex::brain
