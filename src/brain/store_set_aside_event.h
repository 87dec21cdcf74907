#pragma once
// Telling every window that a store was set aside, so that a history or snippet library that now
// looks empty is explained: the brain notify event with {"action":"store_set_aside", "store",
// "path", "setAsidePath", "reason"}.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "brain/sound_brain_stores.h"
#include "ports/event_sink.h"
#include "sqlite/set_aside.h"
#include "records/description.h"
#include "records/word.h"
#include "support/json.h"

namespace quorvex::brain {

// The brain notify payload of a store set aside: which store, where it was and where it is now, and why.
struct StoreSetAsideNotice {
  records::Word<"store_set_aside"> action;
  std::string store;
  std::string path;
  std::string set_aside_path;
  std::string reason;
};
const records::RecordDescription<StoreSetAsideNotice>& describe(records::Tag<StoreSetAsideNotice>);

Json store_set_aside_payload(const sqlite::SetAsideStore& report);

// One event per report, in order; nothing for an empty list. Emitting never fails the caller.
void emit_stores_set_aside(ports::EventSink& events, const std::vector<sqlite::SetAsideStore>& reports);

// Runs `work(HistoryStore&)` on a brain store of `stores` that can serve
// (sound_brain_stores.h) and tells every window of a store set aside on the way.
template <class Work>
auto run_on_sound_brain(HistoryStores& stores, ports::EventSink& events,
                        const std::filesystem::path& store_file, Work&& work)
    -> decltype(work(std::declval<HistoryStore&>())) {
  std::vector<sqlite::SetAsideStore> set_aside;
  auto outcome = run_on_sound_brain(stores, store_file, set_aside, std::forward<Work>(work));
  emit_stores_set_aside(events, set_aside);
  return outcome;
}

}  // namespace quorvex::brain
