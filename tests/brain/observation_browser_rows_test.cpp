// A browser step's action, the page it left and its capture, kept with its finished call: written with the
// turn's raw events and read back the same by the thread load and by the feed, in a store made before they
// were kept as well as in a fresh one. The page's text and structure and the capture's inline preview stay out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/conversation_feed.h"
#include "brain/raw_events.h"
#include "brain/thread_load.h"
#include "testing/observation_rows_fixture.h"

namespace quorvex::brain {
namespace {

// One turn: the browser call and its result, whose observation is `observation`.
Json step_events(const Json& observation) {
  Json call = {{"id", "c_shot"},   {"type", "tool_call"}, {"toolCallId", "c_shot"},
               {"name", "browser_view"}, {"status", "done"}, {"args", {{"action", "screenshot"}}}};
  Json result = {{"id", "c_shot:result"}, {"type", "tool_result"}, {"toolCallId", "c_shot"},
                 {"name", "browser_view"},   {"status", "done"},      {"result", "Saved a screenshot"},
                 {"observation", observation}};
  return Json::array({call, result});
}

class BrainObservationBrowserRows : public ObservationRowsTest<step_events> {};

constexpr const char* kStepKeys[] = {"action",          "url", "title", "screenshotPath", "screenshotWorkspacePath",
                                     "screenshotExpiresAtMs", "screenshotPreview", "pageText", "snapshot"};

struct StepCase {
  const char* name;
  Json live;  // the receipt's observation, past its kind and summary
  Json kept;  // what reads back of it
};

TEST_F(BrainObservationBrowserRows, AStepsActionPageAndCaptureReadBack) {
  const std::vector<StepCase> cases = {
      {"a screenshot",
       Json::parse(R"({"action":"screenshot","ok":true,"url":"http://127.0.0.1:5/shop","title":"Fixture shop",
         "hasLoadedTab":true,"screenshotPath":"/data/browser-captures/capture_1.jpg",
         "screenshotExpiresAtMs":1798916539602,"screenshotBytes":2048,
         "screenshotPreview":"data:image/jpeg;base64,AAAA","pageText":"Basket empty","snapshot":"[e1] button"})"),
       Json::parse(R"({"action":"screenshot","url":"http://127.0.0.1:5/shop","title":"Fixture shop",
         "screenshotPath":"/data/browser-captures/capture_1.jpg","screenshotExpiresAtMs":1798916539602})")},
      {"a capture with its copy in the folder",
       Json::parse(R"({"action":"screenshot","screenshotPath":"/data/browser-captures/capture_2.jpg",
         "screenshotWorkspacePath":"/work/shop/shot.jpg"})"),
       Json::parse(R"({"action":"screenshot","screenshotPath":"/data/browser-captures/capture_2.jpg",
         "screenshotWorkspacePath":"/work/shop/shot.jpg"})")},
      {"a click without a capture", Json::parse(R"({"action":"click","url":"http://127.0.0.1:5/shop","title":""})"),
       Json::parse(R"({"action":"click","url":"http://127.0.0.1:5/shop"})")},
      {"values of the wrong kind left out",
       Json::parse(R"({"action":"type","url":7,"screenshotExpiresAtMs":"soon"})"), Json::parse(R"({"action":"type"})")},
      {"no action: not a browser step", Json::parse(R"({"url":"http://127.0.0.1:5/","title":"Board"})"),
       Json::parse(R"({})")},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json observation = c.live;
    observation["kind"] = "browser_view";
    observation["summary"] = "done";
    write(observation);
    for (const Json& read : {loaded(), fed()}) {
      for (const char* key : kStepKeys) {
        EXPECT_EQ(read.value(key, Json()), c.kept.value(key, Json())) << key << ": " << read.dump();
      }
      EXPECT_EQ(read["kind"], "browser_view");
      EXPECT_EQ(read["summary"], "done");
    }
  }
}

// A store an earlier build made has no table of steps: its steps come back as they did, and the next read
// after the open that gains the table keeps a step's page and capture; the rows go with their events.
TEST_F(BrainObservationBrowserRows, AStoreMadeBeforeReadsAsBeforeAndGainsTheTable) {
  write({{"kind", "browser_view"}, {"summary", "done"}});
  const Json loaded_before = loaded();
  const Json fed_before = fed();
  exec("DROP TABLE raw_event_observation_browser_steps;");
  { sqlite::Connection reopened = connect(); }
  EXPECT_EQ(loaded(), loaded_before);
  EXPECT_EQ(fed(), fed_before);
  write({{"kind", "browser_view"}, {"action", "screenshot"}, {"screenshotPath", "/c/capture_3.jpg"}});
  EXPECT_EQ(fed()["screenshotPath"], "/c/capture_3.jpg");
  EXPECT_EQ(loaded()["action"], "screenshot");
  exec("DELETE FROM raw_event_observations; DELETE FROM raw_events;");
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_browser_steps"), 0);
}

}  // namespace
}  // namespace quorvex::brain
