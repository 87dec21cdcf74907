#include "brain/thread_load.h"

#include <gtest/gtest.h>

#include <string>

#include "brain/raw_events.h"
#include "testing/brain_store_fixture.h"
#include "testing/brain_turn_fixture.h"

namespace quorvex::brain {
namespace {

class BrainThreadLoad : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { add_thread_with_turns("th", {}); }
  Json load(const std::string& id = "th") {
    auto thread = load_thread_with_turns(db(), id);
    EXPECT_TRUE(thread.ok()) << thread.error();
    EXPECT_TRUE(thread.ok() && thread->has_value());
    return thread.ok() && thread->has_value() ? **thread : Json();
  }
};

TEST_F(BrainThreadLoad, MissingThreadIsNoValue) {
  auto thread = load_thread_with_turns(db(), "nobody");
  ASSERT_TRUE(thread.ok()) << thread.error();
  EXPECT_FALSE(thread->has_value());
  auto stored = load_stored_thread(store(), " th");  // the id is not trimmed
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_FALSE(stored->has_value());
}

TEST_F(BrainThreadLoad, ThreadRowDefaults) {
  exec(R"sql(
    INSERT INTO threads (id, title, summary, tags_json, status, model, active_plan_json, ledger_json, metadata_json,
                         created_at, updated_at)
      VALUES ('full', 'F', 'S', '{"odd":1}', 'archived', 'm', '{"steps":[]}', 'bad', '{"k":"v"}', 'c', 'u'),
             ('bare', 'B', '', 'not json', 'active', NULL, NULL, '[1]', 'nope', NULL, NULL);
  )sql");
  EXPECT_EQ(load("full"),
            Json::parse(R"({"id":"full","title":"F","summary":"S","tags":{"odd":1},"status":"archived",
      "model":"m","activePlan":{"steps":[]},"ledger":[],"metadata":{"k":"v"},"createdAt":"c","updatedAt":"u",
      "turns":[]})"));
  EXPECT_EQ(load("bare"), Json::parse(R"({"id":"bare","title":"B","summary":"","tags":[],"status":"active",
      "model":null,"activePlan":null,"ledger":[1],"metadata":null,"createdAt":null,"updatedAt":null,"turns":[]})"));
}

TEST_F(BrainThreadLoad, TurnsSpreadMetadataAndKeepColumnValues) {
  exec(R"sql(
    INSERT INTO turns (id, thread_id, turn_index, user_message_json, started_at, completed_at, token_usage_json,
                       tool_count, model, metadata_json, remote_tunnel_run_id, cloud_run_id) VALUES
      ('t2', 'th', 2, NULL, NULL, NULL, 'null', 0, NULL, '[1,2]', NULL, NULL),
      ('t1', 'th', 1, '{"id":"u","content":"hi"}', 's', 'c', '{"prompt":1}', 3, 'm',
       '{"extra":1,"id":"other","rawEvents":"stale"}', 'rt', 'cr'),
      ('t3', 'th', 3, 'bad json', NULL, NULL, 'bad', 0, NULL, NULL, NULL, NULL);
  )sql");
  Json turns = load()["turns"];
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0],
            Json::parse(R"({"id":"t1","extra":1,"userMessage":{"id":"u","content":"hi"},"startedAt":"s",
      "completedAt":"c","tokenUsage":{"prompt":1},"toolCount":3,"model":"m","remoteTunnelRunId":"rt",
      "cloudRunId":"cr","rawEvents":[]})"));
  // Metadata that is no object is not spread; "null" usage is readable JSON.
  EXPECT_EQ(turns[1], Json::parse(R"({"id":"t2","userMessage":null,"startedAt":null,"completedAt":null,
      "tokenUsage":null,"toolCount":0,"model":null,"remoteTunnelRunId":null,"cloudRunId":null,"rawEvents":[]})"));
  EXPECT_EQ(turns[2]["tokenUsage"], Json::object());
  EXPECT_EQ(turns[2]["userMessage"], Json());

  auto listed = load_thread_turns(db(), "th");
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(*listed, turns);
}

TEST_F(BrainThreadLoad, EventsKeysAndObservations) {
  exec(R"sql(
    INSERT INTO turns (id, thread_id, turn_index) VALUES ('tu', 'th', 0);
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name, status,
                            content, args_json, result, error, metadata_json, images_json, created_at) VALUES
      ('tu:1', 'r', 'th', 'tu', 1, 'tool_result', NULL, 'c', 'grep', 'done', NULL, NULL, 'found', NULL,
       '{"label":" Search ","wireKind":"search"}', NULL, 'when'),
      ('tu:0', 'u', 'th', 'tu', 0, 'message', 'user', NULL, NULL, NULL, 'hi', '[1]', NULL, NULL, NULL, '["img"]', NULL);
    INSERT INTO raw_event_observations (storage_id, planned_item_id, applied, match_count) VALUES ('tu:1', 'p', 2, 4);
    INSERT INTO raw_event_observation_paths (storage_id, relation, ordinal, path) VALUES ('tu:1', 'paths', 0, 'a');
  )sql");
  Json events = load()["turns"][0]["rawEvents"];
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], Json::parse(R"({"id":"u","type":"message","role":"user","content":"hi","args":[1],
      "observation":null,"metadata":null,"images":["img"]})"));
  EXPECT_EQ(events[1], Json::parse(R"({"id":"r","type":"tool_result","toolCallId":"c","name":"grep",
      "status":"done","args":{},"result":"found","observation":{"plannedItemId":"p","planned_item_id":"p",
      "applied":true,"matchCount":4,"paths":["a"]},"metadata":{"label":" Search ","wireKind":"search"},
      "images":null,"label":"Search","wireKind":"search","createdAt":"when"})"));
}

TEST_F(BrainThreadLoad, RuntimeToolEventsExpandIntoCallAndResult) {
  exec(R"sql(
    INSERT INTO turns (id, thread_id, turn_index) VALUES ('tu', 'th', 0);
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, name, status, result, created_at)
      VALUES ('tu:0', 'x', 'th', 'tu', 0, 'message', 'read_file', 'done', 'text', 'at'),
             ('tu:1', '  ', 'th', 'tu', 1, 'runtime', 'dropped', 'done', NULL, NULL),
             ('tu:2', 'y', 'th', 'tu', 2, 'runtime', 'grep', 'running', NULL, NULL);
  )sql");
  Json events = load()["turns"][0]["rawEvents"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["type"], "tool_call");
  EXPECT_EQ(events[0]["createdAt"], "at");
  EXPECT_EQ(events[1]["id"], "x:result");
  EXPECT_EQ(events[1]["result"], "text");
  EXPECT_EQ(events[2]["id"], "y");
  EXPECT_EQ(events[2]["createdAt"], "");  // no creation time of its own
}

TEST_F(BrainThreadLoad, ObservationTroubleNeverFailsTheLoad) {
  exec(R"sql(
    INSERT INTO turns (id, thread_id, turn_index) VALUES ('tu', 'th', 0);
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type) VALUES
      ('tu:0', 'a', 'th', 'tu', 0, 'tool_result'), ('tu:1', 'b', 'th', 'tu', 1, 'tool_result');
    INSERT INTO raw_event_observations (storage_id, kind, exit_code) VALUES ('tu:0', 'run', 'not a number'),
                                                                          ('tu:1', 'read', 0);
  )sql");
  Json events = load()["turns"][0]["rawEvents"];
  EXPECT_EQ(events[0]["observation"], Json());
  EXPECT_EQ(events[1]["observation"], Json::parse(R"({"kind":"read","exitCode":0})"));

  exec("DROP TABLE raw_event_observation_files");
  events = load()["turns"][0]["rawEvents"];
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["observation"], Json());
  EXPECT_EQ(events[1]["observation"], Json());
}

TEST_F(BrainThreadLoad, BadRequiredColumnsFailTheLoad) {
  exec("INSERT INTO turns (id, thread_id, turn_index, tool_count) VALUES ('tu', 'th', 0, 'many')");
  EXPECT_FALSE(load_thread_with_turns(db(), "th").ok());
  exec(R"sql(
    UPDATE turns SET tool_count = 0;
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type) VALUES
      ('tu:0', X'41', 'th', 'tu', 0, 'message');
  )sql");
  EXPECT_FALSE(load_thread_with_turns(db(), "th").ok());
  exec("DELETE FROM raw_events; INSERT INTO threads (id, title) VALUES ('blob', X'31')");
  EXPECT_TRUE(load_thread_with_turns(db(), "th").ok());
  EXPECT_FALSE(load_thread_with_turns(db(), "blob").ok());
}

TEST_F(BrainThreadLoad, StoredTurnComesBackWithItsObservations) {
  Json turn = quorvex::testing::sample_tool_turn(0, 1);
  exec(
      "INSERT INTO turns (id, thread_id, turn_index, metadata_json) VALUES ('turn-0', 'th', 0, "
      "'{\"hostTurn\":true}')");
  auto written = insert_turn_raw_events(db(), "th", "turn-0", &turn["rawEvents"]);
  ASSERT_TRUE(written.ok()) << written.error();

  Json loaded = load()["turns"][0];
  EXPECT_EQ(loaded["hostTurn"], true);
  Json events = loaded["rawEvents"];
  ASSERT_EQ(events.size(), turn["rawEvents"].size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Json& stored = turn["rawEvents"][i];
    EXPECT_EQ(events[i]["id"], stored["id"]);
    EXPECT_EQ(events[i]["type"], stored["type"]);
  }
  const Json& result = events[2];
  const Json& observation = turn["rawEvents"][2]["observation"];
  EXPECT_EQ(result["observation"]["kind"], observation["kind"]);
  EXPECT_EQ(result["observation"]["paths"], observation["paths"]);
  EXPECT_EQ(result["observation"]["modelVisible"], true);
  EXPECT_EQ(result["observation"]["files"][0]["path"], observation["files"][0]["path"]);
  EXPECT_EQ(events[1]["label"], turn["rawEvents"][1]["metadata"]["label"]);
}

TEST_F(BrainThreadLoad, TurnBeforeIsTheWholeLoadsTurnBeforeAndNoOther) {
  exec(R"sql(
    INSERT INTO turns (id, thread_id, turn_index, metadata_json) VALUES
      ('t1', 'th', 1, '{"status":"done"}'), ('t3', 'th', 3, NULL), ('t2', 'th', 2, NULL), ('', 'th', 4, NULL);
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, content) VALUES
      ('t1:1', 'a1', 'th', 't1', 1, 'message', 'assistant', 'one'),
      ('t2:1', 'a2', 'th', 't2', 1, 'message', 'assistant', 'two'),
      ('t3:1', 'a3', 'th', 't3', 1, 'message', 'assistant', 'three'),
      ('t3:2', 'a4', 'th', 't3', 2, 'message', 'assistant', 'three again');
  )sql");
  Json whole = load();
  // The turn before: the last one with an id before the given turn, or before the end (blank ids skipped).
  const struct {
    const char* before;
    int index;  // in the whole load's turns; -1: none
  } cases[] = {{"t3", 1}, {"t2", 0}, {"t1", -1}, {"", 2}, {"t9", 2}, {" t3", 2}};
  for (const auto& c : cases) {
    auto thread = load_thread_with_turn_before(db(), "th", c.before);
    ASSERT_TRUE(thread.ok() && thread->has_value()) << c.before;
    Json expected = whole;
    expected["turns"] = c.index < 0 ? Json::array() : Json::array({whole["turns"][c.index]});
    EXPECT_EQ(**thread, expected) << c.before;
  }
  auto missing = load_thread_with_turn_before(db(), "nobody", "t1");
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_FALSE(missing->has_value());
}

TEST_F(BrainThreadLoad, TurnByTurnIsTheWholeLoadsTurnsInOrder) {
  exec(R"sql(
    INSERT INTO turns (id, thread_id, turn_index, metadata_json) VALUES
      ('t1', 'th', 1, '{"status":"done"}'), ('t3', 'th', 3, NULL), ('t2', 'th', 2, 'bad');
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, content) VALUES
      ('t1:1', 'a1', 'th', 't1', 1, 'message', 'assistant', 'one'),
      ('t3:1', 'a3', 'th', 't3', 1, 'runtime', NULL, NULL),
      ('t3:2', 'a4', 'th', 't3', 2, 'message', 'assistant', 'three');
  )sql");
  const auto turns_of = [&](const std::string& id) {
    Json given = Json::array();
    auto found = for_each_thread_turn(db(), id, [&](Json turn) -> Status {
      given.push_back(std::move(turn));
      return {};
    });
    EXPECT_TRUE(found.ok()) << found.error();
    return std::make_pair(found.ok() && *found, given);
  };
  EXPECT_EQ(turns_of("th"), std::make_pair(true, load()["turns"]));
  EXPECT_EQ(turns_of("nobody"), std::make_pair(false, Json::array()));

  // The first error ends the call, and is its answer.
  int calls = 0;
  auto stopped = for_each_thread_turn(db(), "th", [&](Json) -> Status {
    ++calls;
    return Err("stop");
  });
  EXPECT_FALSE(stopped.ok());
  EXPECT_EQ(calls, 1);
  exec("UPDATE turns SET tool_count = 'many' WHERE id = 't2'");
  EXPECT_FALSE(for_each_thread_turn(db(), "th", [](Json) -> Status { return {}; }).ok());
}

// Newest first, the turns are the whole load's in the other order, and the reader stops where it says; a thread's
// turns are found by their ids in one lookup.
TEST_F(BrainThreadLoad, TurnByTurnNewestFirstIsTheWholeLoadBackwardsUpToWhereTheReaderStops) {
  exec(R"sql(
    INSERT INTO threads (id, title) VALUES ('other', 'Other');
    INSERT INTO turns (id, thread_id, turn_index, metadata_json) VALUES
      ('t1', 'th', 1, '{"status":"done"}'), ('t3', 'th', 3, NULL), ('t2', 'th', 2, 'bad'),
      ('card', 'th', 4, '{"roduzazedSessionCard":true}'), ('elsewhere', 'other', 1, NULL);
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, content) VALUES
      ('t1:1', 'a1', 'th', 't1', 1, 'message', 'assistant', 'one'),
      ('t3:1', 'a3', 'th', 't3', 1, 'message', 'assistant', 'three');
  )sql");
  const Json whole = load()["turns"];
  ASSERT_EQ(whole.size(), 3u);
  for (std::size_t wanted = 0; wanted <= 4; ++wanted) {
    Json given = Json::array();
    auto found = for_each_thread_turn_newest_first(db(), "th", [&](Json turn) -> Result<NextTurnRead> {
      given.push_back(std::move(turn));
      return given.size() < wanted ? NextTurnRead::kWhole : NextTurnRead::kStop;
    });
    ASSERT_TRUE(found.ok() && *found) << wanted;
    Json expected = Json::array();
    for (std::size_t i = 0; i < std::min<std::size_t>(std::max<std::size_t>(wanted, 1), 3); ++i)
      expected.push_back(whole[whole.size() - 1 - i]);
    EXPECT_EQ(given, expected) << wanted;
  }
  auto missing = for_each_thread_turn_newest_first(db(), "nobody", [](Json) -> Result<NextTurnRead> { return NextTurnRead::kWhole; });
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(*missing);
  auto failed = for_each_thread_turn_newest_first(db(), "th", [](Json) -> Result<NextTurnRead> { return Err("stop"); });
  EXPECT_FALSE(failed.ok());

  for (const auto& [id, held] : std::vector<std::pair<std::string, bool>>{
           {"t2", true}, {"t3", true}, {"card", false}, {"elsewhere", false}, {" t2", false}, {"", false}}) {
    auto answer = thread_holds_turn(db(), "th", id);
    ASSERT_TRUE(answer.ok()) << id;
    EXPECT_EQ(*answer, held) << id;
  }
}

// Read without the calls' payloads, a turn is the whole load's turn with every call's arguments {}, no result
// text and no images; a tool event is a finished one exactly when the whole load's is.
TEST_F(BrainThreadLoad, TurnByTurnWithoutCallPayloadsIsTheWholeLoadWithoutThem) {
  Json turn = quorvex::testing::sample_tool_turn(0, 2);
  exec("INSERT INTO turns (id, thread_id, turn_index, user_message_json) VALUES ('turn-0', 'th', 0, '{\"a\":1}')");
  auto written = insert_turn_raw_events(db(), "th", "turn-0", &turn["rawEvents"]);
  ASSERT_TRUE(written.ok()) << written.error();
  exec(R"sql(
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, name, status, content,
                            args_json, result, error, images_json, created_at) VALUES
      ('turn-0:90', 'r1', 'th', 'turn-0', 90, 'runtime', NULL, 'grep', 'running', NULL, '{"q":"x"}', 'found', NULL,
       NULL, 'at'),
      ('turn-0:91', 'r2', 'th', 'turn-0', 91, 'runtime', NULL, 'grep', 'running', NULL, '{"q":"y"}', NULL, 'failed',
       NULL, NULL),
      ('turn-0:92', 'r3', 'th', 'turn-0', 92, 'runtime', NULL, 'grep', 'running', NULL, 'not json', NULL, NULL,
       NULL, NULL),
      ('turn-0:93', 'u2', 'th', 'turn-0', 93, 'message', 'user', NULL, NULL, 'look', NULL, NULL, NULL,
       '[{"url":"data:x"}]', 'at');
  )sql");
  Json whole = load()["turns"];
  ASSERT_EQ(whole.size(), 1u);
  for (Json& event : whole[0]["rawEvents"]) {
    if (event.contains("args")) event["args"] = Json::object();
    if (event.contains("images")) event["images"] = Json();
    if (event.contains("result") && event["type"] == "tool_result") event["result"] = "";
  }
  // A runtime event's result is carried into its result item only as a text that is not blank.
  for (Json& event : whole[0]["rawEvents"]) {
    if (event["id"] == "r1:result") event.erase("result");
  }
  Json given = Json::array();
  auto found = for_each_thread_turn(
      db(), "th",
      [&](Json t) -> Status {
        given.push_back(std::move(t));
        return {};
      },
      StoredEventFields::kWithoutCallPayloads);
  ASSERT_TRUE(found.ok() && *found) << (found.ok() ? "" : found.error());
  EXPECT_EQ(given, whole);
  ASSERT_EQ(given[0]["rawEvents"].size(), whole[0]["rawEvents"].size());
}

// A newest-first reader that answers kMessagesAndAnswers gets the next turn as the whole load gives it with
// only its message events, each without its observation, and the turn after a kWhole answer whole again.
TEST_F(BrainThreadLoad, NewestFirstReadsATurnsMessagesAloneWhenAsked) {
  exec("INSERT INTO threads (id, title) VALUES ('obs', 'T')");
  for (int i = 0; i < 3; ++i) {
    const std::string id = "obs-" + std::to_string(i);
    exec("INSERT INTO turns (id, thread_id, turn_index) VALUES ('" + id + "', 'obs', " + std::to_string(i) + ")");
    Json turn = quorvex::testing::sample_tool_turn(i, 2);
    auto written = insert_turn_raw_events(db(), "obs", id, &turn["rawEvents"]);
    ASSERT_TRUE(written.ok()) << written.error();
  }
  Json whole = Json::array();
  auto all = for_each_thread_turn(
      db(), "obs",
      [&](Json turn) -> Status {
        whole.push_back(std::move(turn));
        return {};
      },
      StoredEventFields::kWithoutCallPayloads);
  ASSERT_TRUE(all.ok() && *all);
  ASSERT_EQ(whole.size(), 3u);
  std::size_t observed = 0;
  for (const Json& event : whole[1]["rawEvents"]) observed += event.contains("observation") && !event["observation"].is_null();
  ASSERT_GT(observed, 0u);
  // Of the middle turn only its message events come, each without its observation.
  Json unobserved = whole[1];
  Json messages = Json::array();
  for (Json event : unobserved["rawEvents"]) {
    if (event["type"] != "message" && !event.contains("role")) continue;
    if (event.contains("observation")) event["observation"] = Json();
    messages.push_back(std::move(event));
  }
  ASSERT_LT(messages.size(), unobserved["rawEvents"].size());
  ASSERT_GT(messages.size(), 0u);
  unobserved["rawEvents"] = std::move(messages);

  const std::vector<NextTurnRead> answers = {NextTurnRead::kMessagesAndAnswers, NextTurnRead::kWhole,
                                             NextTurnRead::kStop};
  Json given = Json::array();
  auto found = for_each_thread_turn_newest_first(
      db(), "obs",
      [&](Json turn) -> Result<NextTurnRead> {
        given.push_back(std::move(turn));
        return answers[given.size() - 1];
      },
      StoredEventFields::kWithoutCallPayloads);
  ASSERT_TRUE(found.ok() && *found) << (found.ok() ? "" : found.error());
  ASSERT_EQ(given.size(), 3u);
  EXPECT_EQ(given[0], whole[2]);
  EXPECT_EQ(given[1], unobserved);
  EXPECT_EQ(given[2], whole[0]);
}

}  // namespace
}  // namespace quorvex::brain
