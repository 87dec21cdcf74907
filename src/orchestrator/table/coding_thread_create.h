#pragma once
// A new coding thread for a Roduzazed job's seating: one thread made in the project's brain store
// on the runtime's blocking pool (the store is opened and written there, never on a worker). The
// store names it "thread-<n>" and titles it "Side chat" when no title is given.

#include <filesystem>
#include <optional>
#include <string>

#include "brain/history_stores.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::table {

// Where the seating makes its threads: the project's brain store file and the trimmed folder.
struct CodingThreadSeat {
  std::filesystem::path database;
  std::string project_folder;
};

// The new thread as the thread load reads it, or the store's error. Every input is owned by the
// task; the stores outlive it.
runtime::Task<Result<Json>> create_coding_thread(runtime::Runtime& runtime, brain::HistoryStores& stores,
                                                 CodingThreadSeat seat, std::optional<std::string> title);

}  // namespace quorvex::orchestrator::table
