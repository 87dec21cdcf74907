#pragma once
// The flat feed the window draws for a thread: one JSON item per visible message
// or tool card, read from the feed view of the brain store in feed order.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Calls `take` with each feed item in feed order, read on the caller's
// connection through the thread's own rows (thread_feed_rows.h); the thread id
// is used unchanged. The first error, of the read or of `take`, ends the call.
Status for_each_conversation_feed_item(sqlite::Connection& db, std::string_view thread_id,
                                       const std::function<Status(Json)>& take);

// Opens the store for this one read. Any read failure ends the call with its
// error text (no partial list).
Result<std::vector<Json>> load_conversation_feed(HistoryStore& store,
                                                 std::string_view thread_id);

// The same feed as the compact JSON text of its list, byte for byte what
// to_json_text writes for the list, written item by item: only the text and
// one item are held at a time.
Result<std::string> load_conversation_feed_text(HistoryStore& store,
                                                std::string_view thread_id);

// Lifts the metadata's non-blank `label` and `wireKind` (trimmed) to the top of a
// tool item unless the item already has a non-blank one of its own.
void lift_tool_item_label_and_wire_kind(Json& item);

// A completed file change gets a `kind` (its trimmed `operation`, else "edit") and,
// lacking an integer `content_bytes`, sizes taken from a positive `contentChars`.
Json normalize_completed_change(Json change);
// Applies normalize_completed_change to each element of an array; other values pass.
Json normalize_completed_changes(Json changes);

}  // namespace quorvex::brain
