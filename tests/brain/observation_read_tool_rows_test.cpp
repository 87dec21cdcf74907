// A read's inspections (how each path it named fared) and whether it found nothing, kept with its
// finished call: written with the turn's raw events and read back the same by the thread load and by the
// feed, in a store made before they were kept as well as in a fresh one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/conversation_feed.h"
#include "brain/raw_events.h"
#include "brain/thread_load.h"
#include "testing/observation_rows_fixture.h"

namespace quorvex::brain {
namespace {

// One turn: the read call and its result, whose observation is `observation`.
Json read_events(const Json& observation) {
  Json call = {{"id", "c_read"},    {"type", "tool_call"}, {"toolCallId", "c_read"},
               {"name", "workspace_read_files"}, {"status", "done"}, {"args", {{"paths", {"README.md", "docs/x.md"}}}}};
  Json result = {{"id", "c_read:result"}, {"type", "tool_result"}, {"toolCallId", "c_read"},
                 {"name", "workspace_read_files"}, {"status", "done"}, {"result", "ok"},
                 {"observation", observation}};
  return Json::array({call, result});
}

class BrainObservationInspectionRows : public ObservationRowsTest<read_events> {};

struct InspectionCase {
  const char* name;
  Json live;  // the receipt's inspections, noProgress and missCount
  Json kept;  // what reads back of them
};

TEST_F(BrainObservationInspectionRows, APathsFateAndWhetherAnythingWasFoundReadBack) {
  const std::vector<InspectionCase> cases = {
      {"one found, one missed",
       Json::parse(R"({"inspections":[{"path":"README.md","status":"file","blocks":[{"id":"b","content":"# x"}],
         "byte_count":4},{"path":"docs/x.md","status":"miss","reason":"no_such_file"}],"noProgress":false,
         "missCount":1})"),
       Json::parse(R"({"inspections":[{"path":"README.md","status":"file"},
         {"path":"docs/x.md","status":"miss","reason":"no_such_file"}],"noProgress":false,"missCount":1})")},
      {"nothing found",
       Json::parse(R"({"inspections":[{"path":"docs/x.md","status":"miss","reason":"directory"}],
         "noProgress":true,"missCount":1})"),
       Json::parse(R"({"inspections":[{"path":"docs/x.md","status":"miss","reason":"directory"}],
         "noProgress":true,"missCount":1})")},
      {"values of the wrong kind left out",
       Json::parse(R"({"inspections":["x",{"path":" a.md ","status":3}],"noProgress":"yes","missCount":1.5})"),
       Json::parse(R"({"inspections":[{"path":"a.md"}]})")},
      {"no inspections", Json::parse(R"({"noProgress":false})"), Json::parse(R"({"noProgress":false})")},
  };
  for (const InspectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json observation = c.live;
    observation["kind"] = "workspace_read_files";
    write(observation);
    for (const Json& read : {loaded(), fed()}) {
      for (const char* key : {"inspections", "noProgress", "missCount"}) {
        EXPECT_EQ(read.value(key, Json()), c.kept.value(key, Json())) << key << ": " << read.dump();
      }
      EXPECT_EQ(read["kind"], "workspace_read_files");
    }
  }
}

// A store an earlier build made has neither table: its reads come back as they did, and the next read
// after the open that gains the tables keeps its inspections.
TEST_F(BrainObservationInspectionRows, AStoreMadeBeforeReadsAsBeforeAndGainsTheTables) {
  write({{"kind", "workspace_read_files"}, {"paths", {"README.md"}}});
  const Json loaded_before = loaded();
  const Json fed_before = fed();
  exec("DROP TABLE raw_event_observation_inspections; DROP TABLE raw_event_observation_reads;");
  { sqlite::Connection reopened = connect(); }
  EXPECT_EQ(loaded(), loaded_before);
  EXPECT_EQ(fed(), fed_before);
  write({{"kind", "workspace_read_files"}, {"inspections", {{{"path", "a"}, {"status", "miss"}}}}, {"noProgress", true}});
  EXPECT_EQ(fed()["inspections"], Json::parse(R"([{"path":"a","status":"miss"}])"));
  EXPECT_EQ(loaded()["noProgress"], true);
  exec("DELETE FROM raw_event_observation_paths; DELETE FROM raw_event_observations; DELETE FROM raw_events;");
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_inspections"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_reads"), 0);
}

}  // namespace
}  // namespace quorvex::brain
