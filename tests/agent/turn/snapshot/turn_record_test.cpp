#include "agent/turn/snapshot/turn_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace quorvex::turn {
namespace {

const TurnEndMetadata kCompleted = turn_end_metadata("turn_complete", std::nullopt);

TurnSnapshotState three_round_state() {
  TurnSnapshotState state;
  state.turn_id = "turn-1";
  state.thread_id = "thread-1";
  state.user_text = "Fix the bug";
  state.started_at = "2026-12-18T10:00:00Z";
  state.model = "model-x";
  state.usage = llm::LlmUsage{100, 20, 120, 120, 0.5};
  state.tool_count = 1;
  state.segments.push_back({"Looking.", "plan", {}});
  state.segments.push_back(
      {"Done.", "", {Json{{"type", "tool_call"}, {"id", "call-1"}, {"name", "workspace_query"}}}});
  state.segments.push_back({"", "", {}});
  state.model_call_traces = {Json{{"actor", "coding"}}, Json{{"actor", "side"}}};
  return state;
}

TEST(TurnRecord, AssistantEventsAreNumberedByRoundAndTheLastOneCarriesTheUsage) {
  TurnSnapshotState state = three_round_state();
  const Json record = snapshot_turn_record(state, kCompleted);
  EXPECT_TRUE(state.model_call_traces.empty());
  EXPECT_EQ(record["modelCallTraces"], Json::parse(R"([{"actor":"coding"},{"actor":"side"}])"));

  const Json& events = record["rawEvents"];
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0],
            Json::parse(R"({"id":"turn-1:user","type":"message","role":"user","content":"Fix the bug",
                                       "createdAt":"2026-12-18T10:00:00Z"})"));
  EXPECT_EQ(events[1], Json::parse(R"({"id":"assistant_turn-1","type":"message","role":"assistant",
                                       "content":"Looking.","createdAt":"2026-12-18T10:00:00Z","reasoning":"plan"})"));
  EXPECT_EQ(events[2]["id"], "turn-1:wake:2:assistant");
  EXPECT_FALSE(events[2].contains("reasoning"));
  const Json& metadata = events[2]["metadata"];
  EXPECT_EQ(metadata["feedLane"], "durable");
  EXPECT_EQ(metadata["streaming"], false);
  EXPECT_EQ(metadata["pending"], false);
  EXPECT_EQ(metadata["model"], "model-x");
  EXPECT_EQ(metadata["turnCompletedAt"], record["completedAt"]);
  EXPECT_EQ(metadata["usage"], Json::parse(R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":120,
                                               "cached_tokens":120,"fresh_prompt_tokens":0,"cost":0.5})"));
  EXPECT_EQ(events[3]["type"], "tool_call");
  EXPECT_EQ(events[3]["id"], "call-1");

  EXPECT_EQ(record["tokenUsage"], Json::parse(R"({"prompt":100,"completion":20,"total":120,"cached":120,
                                                  "freshPrompt":0,"cost":0.5})"));
  EXPECT_EQ(record["userMessage"], Json::parse(R"({"id":"turn-1:user","content":"Fix the bug","metadata":null,
                                                   "createdAt":"2026-12-18T10:00:00Z"})"));
  EXPECT_EQ(record["id"], "turn-1");
  EXPECT_EQ(record["model"], "model-x");
  EXPECT_EQ(record["toolCount"], 1);
  EXPECT_EQ(record["startedAt"], "2026-12-18T10:00:00Z");
  EXPECT_EQ(record["metadata"], Json::parse(R"({"status":"turn_complete"})"));
}

TEST(TurnRecord, SilentRoundsLeaveOnlyTheirToolEvents) {
  TurnSnapshotState state = three_round_state();
  for (AssistantSegment& segment : state.segments) segment.content.clear();
  state.usage.cost = std::numeric_limits<double>::infinity();
  const Json record = snapshot_turn_record(state, kCompleted);
  ASSERT_EQ(record["rawEvents"].size(), 2u);
  EXPECT_EQ(record["rawEvents"][1]["id"], "call-1");
  EXPECT_EQ(record.dump().find("turnCompletedAt"), std::string::npos);
  EXPECT_TRUE(record["tokenUsage"]["cost"].is_null());
}

TEST(TurnRecord, AReplyCutShortSaysSoWithOrWithoutTheClosingMetadata) {
  const TurnSnapshotState state = three_round_state();
  const std::string completed_at = "2026-12-18T10:05:00Z";
  const std::string closing = R"("feedLane":"durable","streaming":false,"pending":false,"model":"model-x",
      "turnCompletedAt":"2026-12-18T10:05:00Z","usage":{"prompt_tokens":100,"completion_tokens":20,
      "total_tokens":120,"cached_tokens":120,"fresh_prompt_tokens":0,"cost":0.5})";
  struct Case {
    bool cut_short;
    const std::string* completed_at;
    std::string metadata;  // "" when the event has none
  };
  const Case cases[] = {
      {false, nullptr, ""},
      {true, nullptr, R"({"cutShort":true})"},
      {false, &completed_at, "{" + closing + "}"},
      {true, &completed_at, "{" + closing + R"(,"cutShort":true})"},
  };
  for (const Case& c : cases) {
    std::vector<Json> events;
    append_round_events(events, state, AssistantSegment{"Half a rep", "", {}, c.cut_short}, 0, c.completed_at);
    ASSERT_EQ(events.size(), 1u);
    Json expected = Json::parse(R"({"id":"assistant_turn-1","type":"message","role":"assistant",
                                    "content":"Half a rep","createdAt":"2026-12-18T10:00:00Z"})");
    if (!c.metadata.empty()) expected["metadata"] = Json::parse(c.metadata);
    EXPECT_EQ(events[0].dump(), expected.dump()) << c.metadata;
  }
}

TEST(UserMetadata, ModelContentAndRoduzazedMarks) {
  struct Case {
    std::optional<std::string> model_content;
    records::TurnOrigin origin;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, records::TurnOrigin::kWindow, "{}"},
      {" Fix the bug ", records::TurnOrigin::kWindow, "{}"},
      {"   ", records::TurnOrigin::kGateway, "{}"},
      {" Fix the bug in a.rs ", records::TurnOrigin::kWindow, R"({"modelContent":"Fix the bug in a.rs"})"},
      {std::nullopt, records::TurnOrigin::kOrchestrator, R"({"viaRoduzazed":true,"humanProxy":true,"actor":"roduzazed"})"},
  };
  for (const Case& c : cases) {
    TurnSnapshotState state = three_round_state();
    state.model_content = c.model_content;
    state.origin = c.origin;
    const Json expected = Json::parse(c.expected);
    EXPECT_EQ(snapshot_user_metadata(state), expected) << c.expected;
    const Json record = snapshot_turn_record(state, kCompleted);
    EXPECT_EQ(record["userMessage"]["metadata"], expected.empty() ? Json(nullptr) : expected);
    EXPECT_EQ(record["rawEvents"][0].contains("metadata"), !expected.empty());
  }
}

TEST(TurnRecord, ImagesGoWithTheUserMessage) {
  TurnSnapshotState state = three_round_state();
  state.images = Json::array({"data:image/png;base64,AAAA"});
  const Json record = snapshot_turn_record(state, kCompleted);
  EXPECT_EQ(record["userMessage"]["images"], *state.images);
  EXPECT_EQ(record["rawEvents"][0]["images"], *state.images);
}

TEST(StoredTurn, ReadBackFromTheRecordATurnLeaves) {
  TurnSnapshotState state = three_round_state();
  state.model_content = " Fix the bug in a.rs ";
  state.origin = records::TurnOrigin::kOrchestrator;
  const StoredTurn stored = read_stored_turn(snapshot_turn_record(state, kCompleted));
  EXPECT_EQ(stored.id, "turn-1");
  EXPECT_TRUE(stored.completed);
  EXPECT_TRUE(stored.user_message_by_proxy);
  EXPECT_EQ(stored.user_text, "Fix the bug in a.rs");
  EXPECT_EQ(stored.last_reply(), "Done.");
  EXPECT_EQ(stored.driver, records::TurnDriver::kUser);  // the driver is the seal's, not the snapshot's
  EXPECT_FALSE(stored.lite_interject);
  EXPECT_EQ(stored.coding_slot, std::nullopt);
}

TEST(StoredTurn, DriverSlotAndLiteMarkersWhereverTheStoreKeepsThem) {
  struct Case {
    const char* turn;
    records::TurnDriver driver;
    std::optional<std::string> slot;
    bool lite_interject;
    bool completed;
  };
  using records::TurnDriver;
  const Case cases[] = {
      {R"({})", TurnDriver::kUser, std::nullopt, false, false},
      {R"([1])", TurnDriver::kUser, std::nullopt, false, false},
      {R"({"completedAt":"2026-12-18T10:00:00Z"})", TurnDriver::kUser, std::nullopt, false, true},
      {R"({"completedAt":5})", TurnDriver::kUser, std::nullopt, false, false},
      {R"({"metadata":{"roduzazedDriven":true,"roduzazedSlot":" b "}})", TurnDriver::kOrchestrator, "b", false, false},
      {R"({"userMessage":{"metadata":{"roduzazedDriven":true,"roduzazedSlot":"a"}}})", TurnDriver::kOrchestrator,
       "a", false, false},
      {R"({"metadata":{"roduzazedSlot":"a"},"userMessage":{"metadata":{"roduzazedSlot":"b"}}})", TurnDriver::kUser,
       "a", false, false},
      {R"({"metadata":{"roduzazedDriven":"true","roduzazedSlot":"  "}})", TurnDriver::kUser, std::nullopt, false,
       false},
      {R"({"metadata":{"liteInterject":true}})", TurnDriver::kUser, std::nullopt, true, false},
      {R"({"userMessage":{"metadata":{"liteInterject":true}}})", TurnDriver::kUser, std::nullopt, true, false},
      {R"({"rawEvents":[{"type":"message","role":"user","metadata":{"liteInterject":true}}]})", TurnDriver::kUser,
       std::nullopt, true, false},
      {R"({"rawEvents":[{"type":"message","role":"assistant","metadata":{"liteInterject":true}}]})",
       TurnDriver::kUser, std::nullopt, false, false},
      {R"({"metadata":{"liteInterject":1}})", TurnDriver::kUser, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    const StoredTurn stored = read_stored_turn(Json::parse(c.turn));
    EXPECT_EQ(stored.driver, c.driver) << c.turn;
    EXPECT_EQ(stored.coding_slot, c.slot) << c.turn;
    EXPECT_EQ(stored.lite_interject, c.lite_interject) << c.turn;
    EXPECT_EQ(stored.completed, c.completed) << c.turn;
  }
}

TEST(StoredTurn, StatusNestedFirstThenSpreadOverTheTurn) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"metadata":{"status":" failed "},"status":"completed"})", "failed"},
      {R"({"metadata":{"status":5},"status":"failed"})", ""},
      {R"({"metadata":[],"status":" cancelled"})", "cancelled"},
      {R"({"status":"completed"})", "completed"},
      {R"({"status":true})", ""},
      {R"({})", ""},
  };
  for (const auto& [turn, status] : cases) EXPECT_EQ(read_stored_turn(Json::parse(turn)).status, status) << turn;
}

// The id, the user's text, the last reply and the proxy mark of stored turns of every shape the store has
// held, and of shapes it never wrote (values of other kinds read as absent).
TEST(StoredTurn, TextsAndProxyMarkOfEveryShape) {
  struct Case {
    const char* turn;
    const char* id;
    const char* user_text;
    const char* last_reply;
    bool by_proxy;
  };
  const Case cases[] = {
      {R"({"id":"t1","userMessage":{"content":" a\r\nb "}})", "t1", "a\nb", "", false},
      {R"({"id":5,"userMessage":{"content":"x","metadata":{"modelContent":"  "}}})", "", "", "", false},
      {R"({"userMessage":{"content":"x","metadata":{"modelContent":""}}})", "", "x", "", false},
      {R"({"userMessage":{"content":"x","metadata":{"modelContent":7}}})", "", "x", "", false},
      {R"({"userMessage":{"content":["x"],"metadata":{"actor":"roduzazed"}}})", "", "", "", true},
      {R"({"userMessage":{"metadata":{"actor":"Roduzazed"}}})", "", "", "", false},
      {R"({"userMessage":{"metadata":{"viaRoduzazed":1,"humanProxy":"true"}}})", "", "", "", false},
      {R"({"userMessage":{"metadata":{"humanProxy":true}}})", "", "", "", true},
      {R"({"userMessage":"hello"})", "", "", "", false},
      {R"({"userMessage":null,"rawEvents":{"type":"message"}})", "", "", "", false},
      {R"({"userMessage":{"content":"stored","metadata":{"viaRoduzazed":true}},)"
       R"("rawEvents":[7,{"type":"message","role":"user","content":"event"}]})",
       "", "event", "", false},
      {R"({"rawEvents":[{"type":"message","role":"assistant","content":" one "},)"
       R"({"type":"message","role":"assistant","content":"two","metadata":{"reasoning":true}},)"
       R"({"type":"message","role":"assistant","content":"three","metadata":{"reasoning":"true"}},)"
       R"({"type":"message","role":"assistant","content":"  "},)"
       R"({"type":"tool_call","role":"assistant","content":"four"},)"
       R"({"type":"message","role":"assistant","content":{"text":"five"}},)"
       R"({"type":"message","role":"assistant","metadata":[]}]})",
       "", "", "three", false},
      {R"({"rawEvents":[{"type":"message","role":"user","content":"u",)"
       R"("metadata":{"modelContent":" m\r\n ","actor":"roduzazed"}},)"
       R"({"type":"message","role":"user","content":"second"}]})",
       "", "m", "", true},
  };
  for (const Case& c : cases) {
    const StoredTurn stored = read_stored_turn(Json::parse(c.turn));
    EXPECT_EQ(stored.id, c.id) << c.turn;
    EXPECT_EQ(stored.user_text, c.user_text) << c.turn;
    EXPECT_EQ(stored.last_reply(), c.last_reply) << c.turn;
    EXPECT_EQ(stored.user_message_by_proxy, c.by_proxy) << c.turn;
  }
}

// What the user wrote, every reply, the answer the next turn is told of (read as the turn's next turn has
// always read it: any event of the assistant's role, trimmed only, from "raw_events" too) and the edits.
TEST(StoredTurn, ContentRepliesAnswerAndEdits) {
  struct Case {
    const char* turn;
    const char* user_content;
    std::vector<std::string> replies;
    const char* answer;
  };
  const Case cases[] = {
      {R"({"userMessage":{"content":" a\r\nb ","metadata":{"modelContent":"m"}}})", "a\nb", {}, ""},
      {R"({"userMessage":{"content":5}})", "", {}, ""},
      {R"({"rawEvents":[{"type":"message","role":"user","content":"event"}],"userMessage":{"content":"stored"}})",
       "event", {}, ""},
      {R"({"rawEvents":[{"type":"message","role":"assistant","content":" one\r\ntwo "},)"
       R"({"type":"message","role":"assistant","content":"thought","metadata":{"reasoning":true}},)"
       R"({"type":"message","role":"assistant","content":" "},)"
       R"({"type":"message","role":"assistant","content":"three"}]})",
       "", {"one\ntwo", "three"}, "three"},
      {R"({"rawEvents":[{"type":"message","role":"assistant","content":" one\r\ntwo "}]})", "", {"one\ntwo"},
       "one\r\ntwo"},
      {R"({"rawEvents":[{"type":"message","role":"assistant","content":"said"},)"
       R"({"type":"tool_call","role":" assistant ","content":" call "}]})",
       "", {"said"}, "call"},
      {R"({"raw_events":[{"role":"assistant","content":" snake "}]})", "", {}, "snake"},
      {R"({"rawEvents":"none","raw_events":[{"role":"assistant","content":"snake"}]})", "", {}, ""},
      {R"({"rawEvents":[],"raw_events":[{"role":"assistant","content":"snake"}]})", "", {}, ""},
  };
  for (const Case& c : cases) {
    const StoredTurn stored = read_stored_turn(Json::parse(c.turn));
    EXPECT_EQ(stored.user_content, c.user_content) << c.turn;
    EXPECT_EQ(stored.replies, c.replies) << c.turn;
    EXPECT_EQ(stored.answer, c.answer) << c.turn;
  }

  const StoredTurn edited = read_stored_turn(Json::parse(
      R"({"rawEvents":[{"type":"tool_result","observation":{"completed_changes":[)"
      R"({"path":" a.ts ","kind":"edit","old_content":"x\r\n","new_content":"y\n"},)"
      R"({"path":"b.ts","kind":"create","new_content":"z","content_bytes":1},7,)"
      R"({"path":"c.ts","old_content":"o","new_content":"n"}]}},)"
      R"({"observation":{"completed_changes":{"path":"d.ts"}}},{"observation":[]},)"
      R"({"type":"tool_result","observation":{"completed_changes":[)"
      R"({"path":"e.ts","kind":"edit","new_content":"e"}]}}],)"
      R"("raw_events":[{"observation":{"completed_changes":[{"path":"f.ts","kind":"edit","new_content":"f"}]}}]})"));
  std::vector<std::string> paths;
  for (const tools::wire::FileEditRecord& change : edited.edits) paths.push_back(change.path + ":" + change.kind);
  EXPECT_EQ(paths, (std::vector<std::string>{"a.ts:edit", "c.ts:edit", "e.ts:edit"}));
  ASSERT_FALSE(edited.edits.empty());
  EXPECT_EQ(edited.edits[0].old_content, "x\n");
  EXPECT_EQ(edited.edits[0].new_content, "y\n");
}

TEST(StoredThread, EveryTurnInOrderAnEntryOfAnotherKindAsTheEmptyTurn) {
  const StoredThread thread = read_stored_thread(Json::parse(R"({"turns":[{"id":"a"},7,{"id":"b"}]})"));
  ASSERT_EQ(thread.turns.size(), 3u);
  EXPECT_EQ(thread.turns[0].id, "a");
  EXPECT_EQ(thread.turns[1].id, "");
  EXPECT_FALSE(thread.turns[1].completed);
  EXPECT_EQ(thread.turns[2].id, "b");
  for (const char* none : {R"({"turns":{"id":"a"}})", R"({})", R"([{"id":"a"}])", "null"}) {
    EXPECT_TRUE(read_stored_thread(Json::parse(none)).turns.empty()) << none;
  }
}

TEST(TurnStatusMetadata, StatusStoppedAndError) {
  TurnSnapshotState cancelled = three_round_state();
  EXPECT_EQ(snapshot_turn_record(cancelled, turn_end_metadata("cancelled", std::string(" why ")))["metadata"],
            Json::parse(R"({"status":"cancelled","stopped":true,"error":" why "})"));
  TurnSnapshotState done = three_round_state();
  EXPECT_EQ(snapshot_turn_record(done, turn_end_metadata("turn_complete", std::nullopt))["metadata"],
            Json::parse(R"({"status":"turn_complete"})"));
}


// The whole text of stored turns, byte for byte but for the completion time, which is now.
TEST(TurnRecord, WholeRecordsKeepTheirText) {
  TurnSnapshotState plain = three_round_state();
  TurnSnapshotState driven = three_round_state();
  driven.origin = records::TurnOrigin::kOrchestrator;
  driven.model_content = " Fix the bug in a.rs ";
  driven.images = Json::array({"data:image/png;base64,AAAA"});
  driven.usage.cost = std::numeric_limits<double>::quiet_NaN();
  driven.segments[2].content = "Also.";
  TurnSnapshotState* states[] = {&plain, &driven};
  const char* texts[] = {"{\"id\":\"turn-1\",\"metadata\":{\"status\":\"turn_complete\"},\"model\":\"model-x\",\"modelCallTraces\":[{\"actor\":\"coding\"},{\"actor\":\"side\"}],\"rawEvents\":[{\"content\":\"Fix the bug\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"turn-1:user\",\"role\":\"user\",\"type\":\"message\"},{\"content\":\"Looking.\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"assistant_turn-1\",\"reasoning\":\"plan\",\"role\":\"assistant\",\"type\":\"message\"},{\"content\":\"Done.\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"turn-1:wake:2:assistant\",\"metadata\":{\"feedLane\":\"durable\",\"model\":\"model-x\",\"pending\":false,\"streaming\":false,\"usage\":{\"cached_tokens\":120,\"completion_tokens\":20,\"cost\":0.5,\"fresh_prompt_tokens\":0,\"prompt_tokens\":100,\"total_tokens\":120}},\"role\":\"assistant\",\"type\":\"message\"},{\"id\":\"call-1\",\"name\":\"workspace_query\",\"type\":\"tool_call\"}],\"startedAt\":\"2026-12-18T10:00:00Z\",\"tokenUsage\":{\"cached\":120,\"completion\":20,\"cost\":0.5,\"freshPrompt\":0,\"prompt\":100,\"total\":120},\"toolCount\":1,\"userMessage\":{\"content\":\"Fix the bug\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"turn-1:user\",\"metadata\":null}}", "{\"id\":\"turn-1\",\"metadata\":{\"status\":\"turn_complete\"},\"model\":\"model-x\",\"modelCallTraces\":[{\"actor\":\"coding\"},{\"actor\":\"side\"}],\"rawEvents\":[{\"content\":\"Fix the bug\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"turn-1:user\",\"images\":[\"data:image/png;base64,AAAA\"],\"metadata\":{\"actor\":\"roduzazed\",\"humanProxy\":true,\"modelContent\":\"Fix the bug in a.rs\",\"viaRoduzazed\":true},\"role\":\"user\",\"type\":\"message\"},{\"content\":\"Looking.\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"assistant_turn-1\",\"reasoning\":\"plan\",\"role\":\"assistant\",\"type\":\"message\"},{\"content\":\"Done.\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"turn-1:wake:2:assistant\",\"role\":\"assistant\",\"type\":\"message\"},{\"id\":\"call-1\",\"name\":\"workspace_query\",\"type\":\"tool_call\"},{\"content\":\"Also.\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"turn-1:wake:3:assistant\",\"metadata\":{\"feedLane\":\"durable\",\"model\":\"model-x\",\"pending\":false,\"streaming\":false,\"usage\":{\"cached_tokens\":120,\"completion_tokens\":20,\"cost\":null,\"fresh_prompt_tokens\":0,\"prompt_tokens\":100,\"total_tokens\":120}},\"role\":\"assistant\",\"type\":\"message\"}],\"startedAt\":\"2026-12-18T10:00:00Z\",\"tokenUsage\":{\"cached\":120,\"completion\":20,\"cost\":null,\"freshPrompt\":0,\"prompt\":100,\"total\":120},\"toolCount\":1,\"userMessage\":{\"content\":\"Fix the bug\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"id\":\"turn-1:user\",\"images\":[\"data:image/png;base64,AAAA\"],\"metadata\":{\"actor\":\"roduzazed\",\"humanProxy\":true,\"modelContent\":\"Fix the bug in a.rs\",\"viaRoduzazed\":true}}}"};
  for (std::size_t i = 0; i < 2; ++i) {
    Json record = snapshot_turn_record(*states[i], kCompleted);
    record.erase("completedAt");
    for (Json& event : record["rawEvents"]) {
      if (event.contains("metadata") && event["metadata"].is_object()) event["metadata"].erase("turnCompletedAt");
    }
    EXPECT_EQ(*to_json_text(record), texts[i]) << i;
  }
}

}  // namespace
}  // namespace quorvex::turn
