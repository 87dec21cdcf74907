#pragma once
// Writing an edit call's ledger records (edit_ledger_entry.h) into the brain store of each
// bound folder the call wrote in, so the window's undo finds them: its latest-mutation read gives
// the texts before and after, and writing the text before back restores the file byte for byte.
// Blocking (the stores are SQLite files): run it on the blocking pool.

#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "support/result.h"
#include "agent/tools/edit/edit_ledger_entry.h"

namespace quorvex::tools::edit {

// A fresh mutation id that sorts after the ids made before it: the ledger orders mutations by
// their time to the second and then by id, so the newest change of a file is the one the window
// undoes first even when several were made within one second (each takes far longer than the
// microsecond the id tells apart). "mutation-<16-digit Unix microseconds>-<8 hex digits>".
std::string new_edit_id();

// Records every record in its folder's store, going on past a failure; the failures' texts, one
// per line, when any. A store found damaged is set aside and the record written to a fresh one.
Status record_edit_in_ledger(brain::HistoryStores& stores, const ports::AppPaths& app,
                              const std::vector<LedgerRecord>& records);

}  // namespace quorvex::tools::edit
