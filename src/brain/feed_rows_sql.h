#pragma once
// The conversation feed's rows, written once. The store's view
// (conversation_feed_ui_v1) computes them for every thread; a feed reads one
// thread through the same text narrowed to it, so the two cannot drift.
//
// The view ranks every tool result of the store and joins every raw event
// before a thread filter applies, so reading one thread through it costs as
// much as the whole store. The narrowed form computes the same rows, with the
// same columns, from the thread's own raw events: results are ranked within
// the turns the thread's events belong to (all events of those turns, whatever
// their thread, as the view's window and call look-ups see them), and every
// other row source starts from the thread's events, read through the index on
// raw_events(thread_id, ...).

#include <string>
#include <string_view>

namespace quorvex::brain {

enum class FeedRowsScope {
  EveryThread,  // the view's body
  OneThread,    // one parameter, ?1: the thread id; rows ordered by turn_index, then event_index
};

std::string feed_rows_sql(FeedRowsScope scope);

// The one-thread form, built once.
std::string_view thread_feed_rows_query();

}  // namespace quorvex::brain
