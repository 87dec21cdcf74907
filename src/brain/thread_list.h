#pragma once
// The chat threads of one workspace, listed for the window (short summaries,
// placeholder titles filled in from the first user message first) or for
// remote control (whole threads, newest first). Threads of an Roduzazed job
// are never listed here.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brain/history_store.h"
#include "records/description.h"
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

// One thread of the index as the window reads it (the summaries the index lists): the row's texts, its
// turn count, and from its metadata the job it belongs to with the job's kept record, or the messages its
// user queued.
struct ListedThread {
  std::string id;
  std::string title;
  std::string summary;
  std::string status;
  std::optional<std::string> model;       // written as null when the row has none
  std::optional<std::string> created_at;  // the same
  std::optional<std::string> updated_at;  // the same
  std::int64_t turn_count = 0;
  std::optional<std::string> roduzazed_job_id;  // only in the job threads
  std::optional<Json> roduzazed_run;            // the job's record, when the thread keeps one
  std::optional<std::vector<Json>> queued_sends;  // only in the others, when the queue is not empty
};
const records::RecordDescription<ListedThread>& describe(records::Tag<ListedThread>);

// The index as brain_index_json writes it, described for the page's types.
struct ListedBrainIndex {
  std::vector<ListedThread> threads;
  std::map<std::string, std::string> tab_thread_map;  // scope to thread id
  std::optional<Json> project;  // null when none or unreadable
  std::vector<ListedThread> roduzazed_threads;
};
const records::RecordDescription<ListedBrainIndex>& describe(records::Tag<ListedBrainIndex>);

Result<BrainIndex> list_brain_threads(HistoryStore& store);
Result<BrainIndex> list_recent_threads(HistoryStore& store);

// Scope to thread id; an empty object when the store has no `tab_thread_map` table.
Result<Json> load_tab_thread_map(sqlite::Connection& connection);

}  // namespace quorvex::brain
