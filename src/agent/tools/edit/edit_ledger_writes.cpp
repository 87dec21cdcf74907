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
#include "support/text.h"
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

// The edit as the ledger keeps it; its paths as the write resolved them.
brain::WorkspaceMutation ledger_mutation(const LedgerEdit& edit) {
  // Ids and names trimmed, a blank one left out, as the ledger keeps what the window sends.
  auto kept_text = [](std::string_view text) -> std::optional<std::string> {
    std::string trimmed_text = trimmed(text);
    if (trimmed_text.empty()) return std::nullopt;
    return trimmed_text;
  };
  brain::WorkspaceMutation mutation;
  mutation.id = trimmed(edit.id);
  if (edit.thread_id) mutation.thread_id = kept_text(*edit.thread_id);
  if (edit.turn_id) mutation.turn_id = kept_text(*edit.turn_id);
  mutation.tool_call_id = kept_text(edit.tool_call_id);
  mutation.tool_name = kept_text(edit.tool_name).value_or(mutation.tool_name);
  for (const LedgerFile& file : edit.files) {
    brain::WorkspaceMutationFile kept{file.path};
    kept.operation = kept_text(file.operation).value_or(kept.operation);
    kept.before_content = file.before_content;
    kept.after_content = file.after_content;
    kept.created_folders = file.created_folders;
    mutation.files.push_back(std::move(kept));
  }
  return mutation;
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
    const brain::WorkspaceMutation mutation = ledger_mutation(record.edit);
    Status recorded = brain::run_on_sound_brain(stores, *store, set_aside, [&mutation](brain::HistoryStore& open) {
      return brain::record_workspace_mutation(open, mutation);
    });
    if (!recorded.ok()) note(recorded.error());
  }
  if (!failures.empty()) return Err(std::move(failures));
  return {};
}

}  // namespace quorvex::tools::edit
