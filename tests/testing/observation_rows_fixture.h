// A store with one thread of one turn whose raw events are a tool call and its result: a case writes
// the result's observation and reads it back as the thread load and as the feed give it.
#pragma once

#include <gtest/gtest.h>

#include "brain/conversation_feed.h"
#include "brain/raw_events.h"
#include "brain/thread_load.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {

// `Events` makes the turn's events (the call, then the result carrying the observation).
template <Json (*Events)(const Json& observation)>
class ObservationRowsTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { add_thread_with_turns("th", {"tu"}); }

  void write(const Json& observation) {
    const Json events = Events(observation);
    auto written = insert_turn_raw_events(db(), "th", "tu", &events);
    ASSERT_TRUE(written.ok()) << written.error();
  }
  // The result's observation as the thread load gives it.
  Json loaded() {
    auto thread = load_thread_with_turns(db(), "th");
    EXPECT_TRUE(thread.ok() && thread->has_value());
    if (!thread.ok() || !thread->has_value()) return Json();
    return (**thread)["turns"][0]["rawEvents"][1].value("observation", Json());
  }
  // The tool card's observation as the feed gives it.
  Json fed() {
    auto items = load_conversation_feed(store(), "th");
    EXPECT_TRUE(items.ok()) << (items.ok() ? "" : items.error());
    if (!items.ok() || items->size() != 1) return Json();
    return (*items)[0].value("observation", Json());
  }
};

}  // namespace quorvex::brain
