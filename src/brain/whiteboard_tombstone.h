#pragma once
// Marking a removed whiteboard: the stored results of the whiteboard tool call get
// `whiteboardDeletedAt` in their metadata, and the thread and its feed come back so
// the window can redraw them.

#include <filesystem>

#include "brain/history_store.h"
#include "records/stored/brain_thread_args.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// {"feed": [...], "thread": {...}} after the mark, or an error text.
Result<Json> update_whiteboard_raw_event_metadata(HistoryStore& store,
                                                  const records::stored::TombstoneWhiteboardArgs& args);

}  // namespace quorvex::brain
