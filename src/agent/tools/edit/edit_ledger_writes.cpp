#include "agent/tools/edit/edit_ledger_writes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "brain/mutation_ledger.h"
#include "brain/sound_brain_stores.h"
#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "support/uuid.h"

namespace quorvex::tools::edit {

namespace {

// Microseconds since the epoch, each stamp greater than the one before it in this process: ids made
// within one microsecond, or after the clock stepped back, still sort in the order they were made.
long long next_edit_stamp() {
  static std::atomic<long long> last{0};
  const long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  long long before = last.load(std::memory_order_relaxed);
  long long next = 0;
  do {
    next = std::max(now, before + 1);
  } while (!last.compare_exchange_weak(before, next, std::memory_order_relaxed));
  return next;
}

}  // namespace

std::string new_edit_id() {
  char head[40];
  std::snprintf(head, sizeof head, "mutation-%016lld-", next_edit_stamp());
  return head + new_uuid_v4().substr(0, 8);
}

Status record_edit_in_ledger(brain::HistoryStores& stores, const ports::AppPaths& app,
                              const std::vector<LedgerRecord>& records) {
  std::string failures;
  auto note = [&failures](const std::string& text) {
    if (!failures.empty()) failures += "\n";
    failures += text;
  };
  for (const LedgerRecord& record : records) {
    auto store = paths::workspace_history_db_path_for_root(app, record.root);
    if (!store.ok()) {
      note(store.error());
      continue;
    }
    std::vector<sqlite::SetAsideStore> set_aside;
    Status recorded = brain::run_on_sound_brain(stores, *store, set_aside, [&record](brain::HistoryStore& open) {
      return brain::record_workspace_mutation(open, records::to_json_value(record.edit));
    });
    if (!recorded.ok()) note(recorded.error());
  }
  if (!failures.empty()) return Err(std::move(failures));
  return {};
}

}  // namespace quorvex::tools::edit
