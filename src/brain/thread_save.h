#pragma once
// Writing a thread as a client holds it over the stored one, optionally with the
// tab thread map and the workspace record, in one transaction.

#include <filesystem>

#include "brain/history_store.h"
#include "records/stored/brain_thread_args.h"
#include "support/result.h"

namespace quorvex::brain {

// The thread object (its row and turns), then the tab map and the project when given, in one
// transaction. A thread deleted from the store is left deleted (deleted_threads.h); the rest is saved.
Status save_brain_state(HistoryStore& store,
                        const records::stored::UpsertThreadArgs& args);

}  // namespace quorvex::brain
