#pragma once
// The rows of the feed view (conversation_feed_ui_v1) for one thread, read
// through the index on raw_events(thread_id, ...) instead of the whole store.
//
// The view ranks every tool result of the store and joins every raw event
// before a thread filter applies, so reading one thread through it costs as
// much as the whole store. This query computes the same rows, with the same
// columns in the same order, from the thread's own raw events: results are
// ranked within the turns the thread's events belong to (all events of those
// turns, whatever their thread, as the view's window and call look-ups see
// them), and every other row source starts from the thread's events.

#include <string_view>

namespace quorvex::brain {

// One parameter, ?1: the thread id (used unchanged). Rows come ordered by
// turn_index, then event_index, as `SELECT * FROM conversation_feed_ui_v1
// WHERE thread_id = ? ORDER BY turn_index ASC, event_index ASC` orders them.
std::string_view thread_feed_rows_query();

}  // namespace quorvex::brain
