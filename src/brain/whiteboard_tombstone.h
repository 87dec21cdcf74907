#pragma once
// Marking a removed whiteboard: the stored results of the whiteboard tool call get
// `whiteboardDeletedAt` in their metadata, and the thread and its feed come back so
// the window can redraw them.

#include <filesystem>
#include <vector>

#include "brain/history_store.h"
#include "brain/thread_load.h"
#include "records/stored/brain_thread_args.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// What the mark answers, described for the page's types: the thread's feed and the thread as loaded after it.
struct WhiteboardTombstoned {
  std::vector<Json> feed;
  StoredThreadView thread;
};
const records::RecordDescription<WhiteboardTombstoned>& describe(records::Tag<WhiteboardTombstoned>);

// {"feed": [...], "thread": {...}} after the mark, or an error text.
Result<Json> update_whiteboard_raw_event_metadata(HistoryStore& store,
                                                  const records::stored::TombstoneWhiteboardArgs& args);

}  // namespace quorvex::brain
