#pragma once
// The chat threads of one workspace, listed for the window (short summaries,
// placeholder titles filled in from the first user message first) or for
// remote control (whole threads, newest first). Threads of an Roduzazed job
// are never listed here.

#include <filesystem>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

struct BrainIndex {
  Json threads = Json::array();
  Json tab_thread_map = Json::object();
  Json project;  // the stored "workspace" record, null when none or unreadable
  // The coding threads of Roduzazed jobs, each summary with its "roduzazedJobId" and, when it keeps
  // one, the record of its job ("roduzazedRun"); kept out of `threads`.
  Json roduzazed_threads = Json::array();
};

// {"threads", "tabThreadMap", "project", "roduzazedThreads"}.
Json brain_index_json(const BrainIndex& index);

Result<BrainIndex> list_brain_threads(HistoryStore& store);
Result<BrainIndex> list_recent_threads(HistoryStore& store);

// Scope to thread id; an empty object when the store has no `tab_thread_map` table.
Result<Json> load_tab_thread_map(sqlite::Connection& connection);

}  // namespace quorvex::brain
