#include "brain/stored_event_feed.h"

#include <gtest/gtest.h>

namespace quorvex::brain {
namespace {

std::vector<Json> expand(const char* event, std::string_view fallback = "fallback-time") {
  return tool_event_feed_item(Json::parse(event), fallback);
}

TEST(BrainStoredEventFeed, FeedEventsComeBackUnchanged) {
  for (const char* event : {
           R"({"type":"message","role":"assistant","content":"hi","id":"m"})",
           R"({"type":" system ","content":"note"})",
           R"({"type":"tool_call","id":"c","status":"running"})",
           R"({"type":"tool_result","id":"r"})",
           R"({"type":"message","role":"","name":"  "})",  // no name: stays a message
           R"({"type":"message","role":"user","name":"read_file"})",
       }) {
    auto items = expand(event);
    ASSERT_EQ(items.size(), 1u) << event;
    EXPECT_EQ(items[0], Json::parse(event));
  }
}

TEST(BrainStoredEventFeed, RoleLessNamedMessageBecomesToolCall) {
  auto items = expand(R"({"type":"message","name":"read_file","id":"e1","status":"done","result":"text"})");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], Json::parse(R"({"id":"e1","type":"tool_call","toolCallId":"e1","name":"read_file",
      "args":{},"status":"done","createdAt":"fallback-time"})"));
  EXPECT_EQ(items[1],
            Json::parse(R"({"id":"e1:result","type":"tool_result","toolCallId":"e1","name":"read_file",
      "status":"done","createdAt":"fallback-time","result":"text"})"));
}

TEST(BrainStoredEventFeed, FinishedOrNot) {
  struct Case {
    const char* event;
    std::size_t items;
  } cases[] = {
      {R"({"id":"a","status":"done"})", 2},
      {R"({"id":"a"})", 1},  // no status counts as running
      {R"({"id":"a","status":"running","error":"   "})", 1},
      {R"({"id":"a","status":"running","displayResult":null})", 1},
      {R"({"id":"a","status":"running","result":null})", 1},
      {R"({"id":"a","status":"running","result":""})", 2},  // an empty string is not null
      {R"({"id":"a","status":"running","error":"boom"})", 2},
      {R"({"id":"a","status":"running","displayResult":0})", 2},
      {R"({"id":"a","status":"running","observation":{}})", 2},
      {R"({"id":"a","status":""})", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.event).size(), c.items) << c.event;
}

TEST(BrainStoredEventFeed, ResultEventCarriesDisplayTexts) {
  auto items = expand(R"({"type":"runtime_tool","toolCallId":" call-7 ","name":"grep","status":"error",
      "args":null,"createdAt":"  2026-01-01T00:00:00Z ","result":{"hits":2},"displayResult":"  ",
      "error":"bad pattern","observation":{"kind":"search"}})");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["id"], "call-7");
  EXPECT_EQ(items[0]["args"], Json());  // a present args key is copied whatever its value
  EXPECT_EQ(items[0]["createdAt"], "2026-01-01T00:00:00Z");
  const Json& result = items[1];
  EXPECT_EQ(result["id"], "call-7:result");
  EXPECT_EQ(result["result"], "{\"hits\":2}");
  EXPECT_FALSE(result.contains("displayResult"));
  EXPECT_EQ(result["error"], "bad pattern");
  EXPECT_EQ(result["observation"], Json({{"kind", "search"}}));
  EXPECT_EQ(result["status"], "error");
}

TEST(BrainStoredEventFeed, EventWithoutIdIsDropped) {
  EXPECT_TRUE(expand(R"({"type":"runtime","status":"done"})").empty());
  EXPECT_TRUE(expand(R"({"id":"  ","toolCallId":7,"status":"done"})").empty());
  // A blank own id falls back to the call id instead of losing the event.
  auto items = expand(R"({"id":" ","toolCallId":"c","status":"done"})");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["id"], "c");
}

TEST(BrainStoredEventFeed, LabelsAreCarriedToBothEvents) {
  auto items = expand(R"({"id":"a","status":"done","metadata":{"label":" Read a.ts ","wireKind":"read"}})");
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    EXPECT_EQ(item["label"], "Read a.ts");
    EXPECT_EQ(item["wireKind"], "read");
    EXPECT_EQ(item["metadata"]["label"], "Read a.ts");
  }
}

TEST(BrainStoredEventFeed, LiftEventLabelFields) {
  struct Case {
    const char* event;
    const char* lifted;
  } cases[] = {
      {R"({"metadata":{"label":"  L ","wireKind":"w"}})", R"({"label":"L","wireKind":"w"})"},
      {R"({"label":"own","metadata":{"label":"L"}})", R"({"label":"own"})"},
      {R"({"label":"  ","metadata":{"label":"L"}})", R"({"label":"L"})"},
      {R"({"metadata":{"label":"   ","wireKind":3}})", R"({})"},
      {R"({"metadata":"label"})", R"({})"},
  };
  for (const auto& c : cases) {
    Json event = Json::parse(c.event);
    Json expected = Json::parse(c.event);
    Json lifted = Json::parse(c.lifted);
    for (const auto& [key, value] : lifted.items()) expected[key] = value;
    lift_event_label_fields(event);
    EXPECT_EQ(event, expected) << c.event;
  }
}

}  // namespace
}  // namespace quorvex::brain
