// An edit call's flight face and failures, kept with its finished call: written with the turn's raw
// events, read back the same by the thread load and by the feed, in a store made before they were kept
// as well as in a fresh one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/conversation_feed.h"
#include "brain/raw_events.h"
#include "brain/thread_load.h"
#include "testing/observation_rows_fixture.h"

namespace quorvex::brain {
namespace {

// The flight and failures of an edit call of two changes of which the second was not found.
const Json kPartialFlight = Json::parse(R"({"mutationFlightId":"c_edit","status":"done","targetCount":2,
  "changeCount":2,"completedCount":1,"fileCount":2,"files":[{"path":"test_merge.py","stage":"applied"},
  {"path":"README.md","stage":"applied"}],"nominatedPaths":["test_merge.py","README.md"],"streamedBytes":0,
  "createCount":0,"editCount":2,"verb":"apply","partial":{"completed":1,"targetCount":2},
  "failedPaths":["/README.md"]})");
const Json kPartialFailures = Json::parse(R"([{"code":"exact_text_not_found","path":"/README.md",
  "message":"exact_text_to_replace was not found in /README.md."}])");

// One turn: the edit call and its result, whose observation is `observation`.
Json edit_events(const Json& observation) {
  Json call = {{"id", "c_edit"},
               {"type", "tool_call"},
               {"toolCallId", "c_edit"},
               {"name", "files_make_edits"},
               {"status", "done"},
               {"args", Json::object()}};
  Json result = {{"id", "c_edit:result"}, {"type", "tool_result"},  {"toolCallId", "c_edit"},
                 {"name", "files_make_edits"}, {"status", "done"}, {"result", "ok"},
                 {"observation", observation}};
  return Json::array({call, result});
}

Json change(const std::string& path) {
  return {{"kind", "edit"}, {"path", path}, {"editable_block_id", ""}, {"content_bytes", 9}, {"bytes_written", 9}};
}

class BrainObservationEditRows : public ObservationRowsTest<edit_events> {};

struct FlightCase {
  const char* name;
  Json flight;    // as the live receipt carries it; null: none
  Json failures;  // as the live receipt carries it
};

TEST_F(BrainObservationEditRows, TheFlightAndFailuresReadBackAsTheLiveReceiptCarriesThem) {
  const std::vector<FlightCase> cases = {
      {"applied in part", kPartialFlight, kPartialFailures},
      {"applied whole", Json::parse(R"({"mutationFlightId":"c_edit","status":"done","targetCount":1,
         "changeCount":1,"completedCount":1,"fileCount":1,"files":[{"path":"src/a.ts","stage":"applied"}],
         "nominatedPaths":["src/a.ts"],"streamedBytes":0,"createCount":0,"editCount":1,"verb":"apply"})"),
       Json::array()},
      {"failed whole, a failure without a path", Json::parse(R"({"mutationFlightId":"c_edit","status":"error",
         "targetCount":1,"changeCount":1,"completedCount":0,"fileCount":1,"files":[{"path":"a.md","stage":"failed"}],
         "nominatedPaths":["a.md"],"streamedBytes":0,"createCount":1,"editCount":0,"verb":"create"})"),
       Json::parse(R"([{"code":"write_failed","path":"","message":"User declined this file edit."},
         {"code":"","path":"b.md","message":"  spaced  "}])")},
      {"no flight at all", Json(), kPartialFailures},
  };
  for (const FlightCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json observation = {{"kind", "files_make_edits"}, {"completed_changes", Json::array({change("test_merge.py")})},
                        {"apply_failures", c.failures}};
    if (!c.flight.is_null()) observation["mutationFlight"] = c.flight;
    write(observation);
    for (const Json& read : {loaded(), fed()}) {
      EXPECT_EQ(read.value("mutationFlight", Json()), c.flight) << read.dump();
      EXPECT_EQ(read.value("apply_failures", Json::array()), c.failures) << read.dump();
      ASSERT_TRUE(read.contains("completed_changes")) << read.dump();
      EXPECT_EQ(read["completed_changes"][0]["path"], "test_merge.py");
    }
  }
}

// A member the store cannot keep as its kind (a count that is text, a list that is no list) is left out
// of the flight read back, as the other observation columns leave such values out; a flight or a failure
// list that is no object or no list keeps nothing.
TEST_F(BrainObservationEditRows, ValuesOfTheWrongKindAreLeftOut) {
  write({{"mutationFlight", {{"mutationFlightId", "c"}, {"status", "done"}, {"targetCount", "2"},
                             {"files", "a.ts"}, {"partial", {{"completed", 1}}}, {"failedPaths", {"", "  "}},
                             {"verb", 3}}},
         {"apply_failures", Json::array({"not an object", {{"path", 4}, {"message", "m"}}})}});
  const Json expected_flight = Json::parse(R"({"mutationFlightId":"c","status":"done","files":[],
    "nominatedPaths":[]})");
  const Json expected_failures = Json::parse(R"([{"path":"","code":"","message":"m"}])");
  for (const Json& read : {loaded(), fed()}) {
    EXPECT_EQ(read["mutationFlight"], expected_flight) << read.dump();
    EXPECT_EQ(read["apply_failures"], expected_failures) << read.dump();
  }

  write({{"kind", "files_make_edits"}, {"mutationFlight", Json::array({1})}, {"apply_failures", {{"path", "a"}}}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_flights"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_failures"), 0);
  for (const Json& read : {loaded(), fed()}) {
    EXPECT_FALSE(read.contains("mutationFlight")) << read.dump();
    EXPECT_FALSE(read.contains("apply_failures")) << read.dump();
  }
}

// A store an earlier build made has neither table; its chats read as they did, and it gains both at
// the next open, so that the next edit keeps its flight.
TEST_F(BrainObservationEditRows, AStoreMadeBeforeReadsAsBeforeAndGainsTheTables) {
  write({{"kind", "files_make_edits"}, {"completed_changes", Json::array({change("a.ts")})}});
  const Json loaded_before = loaded();
  const Json fed_before = fed();
  exec("DROP TABLE raw_event_observation_flights; DROP TABLE raw_event_observation_failures;");
  {
    sqlite::Connection reopened = connect();
    EXPECT_EQ(count(reopened, "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                              "('raw_event_observation_flights', 'raw_event_observation_failures')"),
              2);
  }
  EXPECT_EQ(loaded(), loaded_before);
  EXPECT_EQ(fed(), fed_before);
  EXPECT_FALSE(loaded_before.contains("mutationFlight") || fed_before.contains("apply_failures"));
  write({{"kind", "files_make_edits"}, {"mutationFlight", kPartialFlight}, {"apply_failures", kPartialFailures}});
  EXPECT_EQ(loaded()["mutationFlight"], kPartialFlight);
  EXPECT_EQ(fed()["apply_failures"], kPartialFailures);
}

// An earlier build deletes a turn's events through the tables it knows; the flight's and failures' rows
// go with their event by the foreign key, so no row is left to a later event of the same storage id.
TEST_F(BrainObservationEditRows, RowsGoWithTheirEventWhateverBuildDeletesIt) {
  write({{"mutationFlight", kPartialFlight}, {"apply_failures", kPartialFailures}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_flights"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_failures"), 1);
  exec("DELETE FROM raw_event_observation_paths; DELETE FROM raw_event_observation_files; "
       "DELETE FROM raw_event_observations; DELETE FROM raw_events;");
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_flights"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_failures"), 0);
  write({{"kind", "files_make_edits"}});
  EXPECT_FALSE(loaded().contains("mutationFlight"));
  EXPECT_FALSE(fed().contains("apply_failures"));
}

}  // namespace
}  // namespace quorvex::brain
