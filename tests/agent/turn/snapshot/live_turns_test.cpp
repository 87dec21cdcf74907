// A kept record read while its turn still runs in this process reads as running: the stop marks the record
// carries for a process that ends without a word come off, and nothing else changes.

#include "agent/core/round/wait_cards.h"
#include "agent/turn/live_reads/running_record_reads.h"
#include "agent/turn/live_reads/running_wait_cards.h"
#include "agent/turn/snapshot/live_turns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::turn {
namespace {

constexpr const char* kQuitCutOff = "Cut off when the app quit.";

TEST(LiveTurns, AKeptRecordReadWhileItsTurnRunsShowsItRunning) {
  const struct {
    const char* name;
    const char* kept;
    const char* shown;
  } cases[] = {
      {"a kept turn with its events",
       R"({"error":"Cut off when the app quit.","id":"t1","metadata":{"error":"Cut off when the app quit.","live":true,)"
       R"("status":"cancelled","stopped":true},"rawEvents":[{"metadata":{"error":"Cut off when the app quit.",)"
       R"("stopped":true,"turnCompletedAt":"x"},"role":"assistant"},{"role":"user"}],"status":"cancelled","stopped":true})",
       R"({"id":"t1","metadata":{"live":true,"status":"running"},"rawEvents":[{"metadata":{"turnCompletedAt":"x"},)"
       R"("role":"assistant"},{"role":"user"}],"status":"running"})"},
      {"another error stays, and so do events under the other spelling",
       R"({"error":"disk full","metadata":{"error":"disk full"},"raw_events":[{"metadata":{"stopped":true}}]})",
       R"({"error":"disk full","metadata":{"error":"disk full","status":"running"},"raw_events":[{"metadata":{}}]})"},
      {"a turn without metadata or status gets none",
       R"({"id":"t2","stopped":false})", R"({"id":"t2"})"},
      {"metadata that is no object stays as it is", R"({"metadata":"x","status":1})",
       R"({"metadata":"x","status":"running"})"},
  };
  for (const auto& each : cases) {
    Json turn = Json::parse(each.kept);
    unmark_running_turn(turn, kQuitCutOff);
    EXPECT_EQ(turn.dump(), each.shown) << each.name;
  }
  Json not_an_object = Json::array({1});
  unmark_running_turn(not_an_object, kQuitCutOff);
  EXPECT_EQ(not_an_object.dump(), "[1]");
}

TEST(LiveTurns, AWaitingCallsKeptEventsReadAsItsRunningCallAddingNoMember) {
  const std::string not_run(tools::kCallNotRunAtQuit);
  struct Case {
    const char* what;
    const char* call_metadata;  // the call event's metadata member, or none
    const char* read_metadata;  // what it reads as
  };
  const Case cases[] = {
      {"a call without metadata gains none", nullptr, nullptr},
      {"a call's metadata takes its face's label", R"({"wakeIndex":1})", R"({"label":"LABEL","wakeIndex":1})"},
      {"metadata that is no object stays as it is", R"("x")", R"("x")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json call = {{"type", "tool_call"}, {"toolCallId", "c1"}, {"name", "workspace_read_files"},
                 {"args", {{"paths", Json::array({"a.txt"})}}}, {"status", "cancelled"}};
    if (c.call_metadata) call["metadata"] = Json::parse(c.call_metadata);
    Json events = Json::array({call, {{"type", "tool_result"}, {"toolCallId", "c1"}, {"error", not_run}},
                               {{"type", "assistant"}, {"text", "after"}}});
    show_wait_events_running(events);
    ASSERT_EQ(events.size(), 2U) << events.dump();
    const Json& read = events[0];
    EXPECT_EQ(read["status"], "running");
    ASSERT_TRUE(read.contains("label")) << read.dump();
    if (!c.read_metadata) {
      EXPECT_FALSE(read.contains("metadata")) << read.dump();
    } else {
      std::string expected = c.read_metadata;
      if (const auto at = expected.find("LABEL"); at != std::string::npos)
        expected.replace(at, 5, read["label"].get<std::string>());
      EXPECT_EQ(read["metadata"].dump(), expected);
    }
    EXPECT_EQ(events[1]["text"], "after");
  }
}

TEST(LiveTurns, TheFeedOfARunningTurnLosesItsStopMarksAndOnlyThatTurns) {
  mark_turn_live("thread-a", "turn-running");
  std::vector<Json> items = {
      Json::parse(R"({"turnId":"turn-running","metadata":{"error":"Cut off when the app quit.","stopped":true},"status":"x"})"),
      Json::parse(R"({"turnId":"turn-earlier","metadata":{"error":"Cut off when the app quit.","stopped":true}})"),
      Json::parse(R"("a text")"),
      Json::parse(R"({"turnId":["turn-running"],"metadata":{"stopped":true}})"),
  };
  unmark_running_feed(items, "thread-b", kQuitCutOff);
  EXPECT_EQ(items[0].dump(), R"({"metadata":{"error":"Cut off when the app quit.","stopped":true},"status":"x","turnId":"turn-running"})");
  unmark_running_feed(items, "thread-a", kQuitCutOff);
  EXPECT_EQ(items[0].dump(), R"({"metadata":{},"status":"x","turnId":"turn-running"})");
  EXPECT_EQ(items[1].dump(), R"({"metadata":{"error":"Cut off when the app quit.","stopped":true},"turnId":"turn-earlier"})");
  EXPECT_EQ(items[2].dump(), R"("a text")");
  EXPECT_EQ(items[3].dump(), R"({"metadata":{"stopped":true},"turnId":["turn-running"]})");
  EXPECT_TRUE(is_turn_live("turn-running"));
  EXPECT_EQ(live_turn_of_thread("thread-a"), "turn-running");
  unmark_turn_live("turn-running");
  EXPECT_FALSE(is_turn_live("turn-running"));
  EXPECT_EQ(live_turn_of_thread("thread-a"), std::nullopt);
  unmark_running_feed(items, "thread-a", kQuitCutOff);  // no turn runs: nothing changes
}


// A running turn kept before its first word holds a text-less reply that only says it was cut off: read
// while the turn runs, that reply is not there; a reply with words, another turn's, or another end stay.
TEST(LiveTurns, ASilentCutOffReplyOfARunningTurnIsNotRead) {
  const std::string silent = R"({"content":"","metadata":{"error":"Cut off when the app quit.","stopped":true},"role":"assistant")";
  Json turn = Json::parse(R"({"id":"t1","rawEvents":[{"role":"user"},)" + silent + R"(}]})");
  unmark_running_turn(turn, kQuitCutOff);
  EXPECT_EQ(turn["rawEvents"].dump(), R"([{"role":"user"}])");

  mark_turn_live("thread-s", "turn-s");
  std::vector<Json> items = {
      Json::parse(silent + R"(,"turnId":"turn-s"})"),
      Json::parse(silent + R"(,"turnId":"turn-earlier"})"),
      Json::parse(R"({"content":"Hi","metadata":{"error":"Cut off when the app quit.","stopped":true},"role":"assistant","turnId":"turn-s"})"),
      Json::parse(R"({"content":"","metadata":{"error":"Stopped by you.","stopped":true},"role":"assistant","turnId":"turn-s"})"),
  };
  unmark_running_feed(items, "thread-s", kQuitCutOff);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["turnId"], "turn-earlier");
  EXPECT_EQ(items[1].dump(), R"({"content":"Hi","metadata":{},"role":"assistant","turnId":"turn-s"})");
  EXPECT_EQ(items[2]["metadata"]["error"], "Stopped by you.");
  unmark_turn_live("turn-s");
}

}  // namespace
}  // namespace quorvex::turn
