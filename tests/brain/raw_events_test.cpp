#include "brain/raw_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/conversation_feed.h"
#include "brain/observation_write.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

// A real brain store with two turns of one thread.
class BrainRawEventsTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { add_thread_with_turns("th", {"T", "U"}); }

  void write(const std::string& turn, const std::string& events_text) {
    Json events = Json::parse(events_text);
    sqlite::Transaction transaction(db(), sqlite::TransactionMode::kImmediate);
    auto written = transaction.commit_or_rollback(insert_turn_raw_events(db(), "th", turn, &events));
    ASSERT_TRUE(written.ok()) << written.error();
  }

  // One event of turn T at its index, as a running turn's keep writes it.
  void write_one(std::int64_t index, const std::string& event_text) {
    ObservationWriter observations(db());
    sqlite::Transaction transaction(db(), sqlite::TransactionMode::kImmediate);
    auto written = transaction.commit_or_rollback(
        write_turn_raw_event(db(), observations, "th", "T", index, Json::parse(event_text)));
    ASSERT_TRUE(written.ok()) << written.error();
  }

  std::int64_t observation_rows() {
    std::int64_t total = 0;
    for (const char* table :
         {"raw_event_observations", "raw_event_observation_paths", "raw_event_observation_files",
          "raw_event_observation_blocks", "raw_event_observation_sources", "raw_event_observation_entries"}) {
      total += count(std::string("SELECT COUNT(*) FROM ") + table);
    }
    return total;
  }
};

TEST_F(BrainRawEventsTest, EventsBecomeRowsKeyedByTurnAndPosition) {
  write("T", R"([
    {"id": "m1", "type": "message", "role": "user", "content": "hi", "images": ["i"], "createdAt": "c"},
    {"id": "", "type": "tool_call", "toolCallId": "call1", "name": "read", "status": "running",
     "args": {"path": "a"}, "metadata": null},
    {"id": 7, "content": [{"type": "text", "text": "parts"}], "args": null, "result": "r", "error": "e"},
    "not an object"
  ])");
  EXPECT_EQ(
      rows("SELECT storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name, status, "
           "content, args_json, result, error, metadata_json, images_json, created_at "
           "FROM raw_events ORDER BY event_index"),
      Json::parse(R"([
    ["T:0","m1","th","T",0,"message","user",null,null,null,"hi",null,null,null,null,"[\"i\"]","c"],
    ["T:1","","th","T",1,"tool_call",null,"call1","read","running",null,"{\"path\":\"a\"}",null,null,null,null,null],
    ["T:2","T:raw:2","th","T",2,"message",null,null,null,null,null,null,"r","e",null,null,null],
    ["T:3","T:raw:3","th","T",3,"message",null,null,null,null,null,null,null,null,null,null,null]
  ])"));
}

TEST_F(BrainRawEventsTest, LabelAndWireKindAreCarriedIntoStoredMetadata) {
  write("T", R"([
    {"id": "a", "type": "tool_result", "metadata": {"label": "  Read file  ", "x": 1}},
    {"id": "b", "type": "tool_result", "label": "Own", "wireKind": " file_read ", "metadata": {"label": "Meta"}},
    {"id": "c", "type": "tool_result", "label": "  "}
  ])");
  EXPECT_EQ(rows("SELECT metadata_json FROM raw_events ORDER BY event_index"),
            Json::parse(R"([["{\"label\":\"Read file\",\"x\":1}"],
                            ["{\"label\":\"Own\",\"wireKind\":\"file_read\"}"],
                            [null]])"));
}

TEST_F(BrainRawEventsTest, RewritingATurnReplacesItsRowsAndObservations) {
  const std::string first = R"([
    {"id": "c1", "type": "tool_call", "toolCallId": "c1", "name": "grep"},
    {"id": "r1", "type": "tool_result", "toolCallId": "c1", "name": "grep",
     "observation": {"kind": "search", "paths": ["a", "b"], "files": [{"path": "a"}], "blocks": [{"id": "k"}],
                     "sources": [{"url": "u"}], "expandedEntries": [{"path": "d"}]}},
    {"id": "r2", "type": "tool_result", "toolCallId": "c2", "observation": {"kind": "read"}}
  ])";
  write("T", first);
  write("U", R"([{"id": "u1", "type": "tool_result", "observation": {"kind": "other", "paths": ["z"]}}])");
  const std::int64_t with_both = observation_rows();
  write("T", first);
  EXPECT_EQ(observation_rows(), with_both);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_events WHERE turn_id = 'T'"), 3);

  write("T", R"([{"id": "only", "type": "message", "role": "assistant", "content": "x"}])");
  EXPECT_EQ(rows("SELECT storage_id, id FROM raw_events ORDER BY storage_id"),
            Json::parse(R"([["T:0","only"],["U:0","u1"]])"));
  // Only turn U's observation rows remain.
  EXPECT_EQ(observation_rows(), 2);
  EXPECT_EQ(rows("SELECT storage_id FROM raw_event_observation_paths"), Json::parse(R"([["U:0"]])"));

  sqlite::Transaction transaction(db(), sqlite::TransactionMode::kImmediate);
  ASSERT_TRUE(transaction.commit_or_rollback(delete_turn_raw_events(db(), "T")).ok());
  EXPECT_EQ(rows("SELECT storage_id FROM raw_events"), Json::parse(R"([["U:0"]])"));
  EXPECT_TRUE(delete_turn_raw_events(db(), "no-such-turn").ok());
  EXPECT_TRUE(insert_turn_raw_events(db(), "th", "U", nullptr).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_events"), 0);
  EXPECT_EQ(observation_rows(), 0);
}

// One event written at a time, as a running turn's keeps write them: a new index adds its row beside the
// others, and an index that holds one gets the new event and observation in place of the old ones, every
// observation row of the old one gone and the neighbours' left as they were.
TEST_F(BrainRawEventsTest, OneEventWrittenAtATimeAddsAtANewIndexAndReplacesAtAHeldOne) {
  write("U", R"([{"id": "u1", "type": "tool_result", "observation": {"kind": "other", "paths": ["z"]}}])");
  const std::string searched = R"({"id": "r0", "type": "tool_result", "toolCallId": "c0", "name": "grep",
    "observation": {"kind": "search", "paths": ["a", "b"], "files": [{"path": "a"}], "blocks": [{"id": "k"}],
                    "sources": [{"url": "u"}], "expandedEntries": [{"path": "d"}]}})";
  write_one(0, searched);
  write_one(1, R"({"id": "r1", "type": "tool_result", "toolCallId": "c1", "observation": {"kind": "read"}})");
  write_one(2, R"({"id": "m2", "type": "message", "role": "assistant", "content": "so far"})");
  const std::int64_t after_three = observation_rows();
  EXPECT_EQ(rows("SELECT storage_id, id, content FROM raw_events WHERE turn_id = 'T' ORDER BY event_index"),
            Json::parse(R"([["T:0","r0",null],["T:1","r1",null],["T:2","m2","so far"]])"));

  // The first event again as it stands: the same rows.
  write_one(0, searched);
  EXPECT_EQ(observation_rows(), after_three);

  // In its place an event without an observation: all of the old one's rows go, the others' stay.
  write_one(0, R"({"id": "m0", "type": "message", "role": "assistant", "content": "now"})");
  write_one(2, R"({"id": "m2", "type": "message", "role": "assistant", "content": "said"})");
  EXPECT_EQ(rows("SELECT storage_id, id, content FROM raw_events WHERE turn_id = 'T' ORDER BY event_index"),
            Json::parse(R"([["T:0","m0","now"],["T:1","r1",null],["T:2","m2","said"]])"));
  EXPECT_EQ(rows("SELECT storage_id FROM raw_event_observations ORDER BY storage_id"),
            Json::parse(R"([["T:1"],["U:0"]])"));
  EXPECT_EQ(rows("SELECT storage_id FROM raw_event_observation_paths ORDER BY storage_id"),
            Json::parse(R"([["U:0"]])"));
  EXPECT_EQ(observation_rows(), 3);
}

// An event written again at its index takes every row hanging off the one it replaces with it, in each
// table that names an event row (every such table the store has, found from its schema, each given a row
// of its own for the old event), and leaves the neighbour's rows as they were.
TEST_F(BrainRawEventsTest, AnEventWrittenAgainTakesTheRowsOfEveryTableHangingOffTheOldOne) {
  write_one(0, R"({"id": "r0", "type": "tool_result", "toolCallId": "c0"})");
  write_one(1, R"({"id": "r1", "type": "tool_result", "toolCallId": "c1"})");
  const Json tables = rows(
      "SELECT m.name FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
      "WHERE m.type = 'table' AND f.\"table\" = 'raw_events' ORDER BY m.name");
  ASSERT_GE(tables.size(), 11u);
  for (const Json& table : tables) {
    const std::string name = table[0].get<std::string>();
    for (const char* event : {"T:0", "T:1"}) {
      std::string columns;
      std::string values;
      for (const Json& column : rows("SELECT name, type, \"notnull\" FROM pragma_table_info('" + name + "')")) {
        const std::string column_name = column[0].get<std::string>();
        if (column_name != "storage_id" && column[2].get<std::int64_t>() == 0) continue;
        const char* comma = columns.empty() ? "" : ", ";
        columns += comma + column_name;
        values += comma;
        if (column_name == "storage_id") {
          values += std::string("'") + event + "'";
        } else {
          values += column[1].get<std::string>() == "INTEGER" ? "0" : "'x'";
        }
      }
      exec("INSERT INTO " + name + " (" + columns + ") VALUES (" + values + ")");
    }
  }

  write_one(0, R"({"id": "m0", "type": "message", "role": "assistant", "content": "now"})");
  for (const Json& table : tables) {
    const std::string name = table[0].get<std::string>();
    EXPECT_EQ(rows("SELECT storage_id FROM " + name), Json::parse(R"([["T:1"]])")) << name;
  }
  EXPECT_EQ(rows("SELECT storage_id, id FROM raw_events WHERE turn_id = 'T' ORDER BY event_index"),
            Json::parse(R"([["T:0","m0"],["T:1","r1"]])"));
}

TEST_F(BrainRawEventsTest, StoredEventsReadBackThroughTheFeed) {
  write("T", R"([
    {"id": "m1", "type": "message", "role": "user", "content": "find it"},
    {"id": "c1", "type": "tool_call", "toolCallId": "c1", "name": "search", "args": {"q": "x"},
     "metadata": {"label": "Search"}},
    {"id": "c1:result", "type": "tool_result", "toolCallId": "c1", "name": "search", "status": "done",
     "result": "2 hits", "metadata": {"wireKind": "search_result"},
     "observation": {"kind": " search ", "matchCount": 2, "applied": true, "paths": ["a.rs"],
                     "queries": ["x"], "files": [{"path": "a.rs", "contentChars": 5}],
                     "completed_changes": [{"path": "a.rs", "operation": "edit", "contentChars": 3,
                                            "old_content": "o", "new_content": "n"}]}}
  ])");
  auto feed = load_conversation_feed(store(), "th");
  ASSERT_TRUE(feed.ok()) << feed.error();
  ASSERT_EQ(feed->size(), 2u);
  EXPECT_EQ((*feed)[0]["content"], "find it");
  const Json& tool = (*feed)[1];
  EXPECT_EQ(tool["id"], "c1");
  EXPECT_EQ(tool["status"], "done");
  EXPECT_EQ(tool["result"], "2 hits");
  EXPECT_EQ(tool["wireKind"], "search_result");
  const Json& observation = tool["observation"];
  EXPECT_EQ(observation["kind"], "search");
  EXPECT_EQ(observation["matchCount"], 2);
  EXPECT_EQ(observation["applied"], true);
  EXPECT_EQ(observation["paths"], Json::parse(R"(["a.rs"])"));
  EXPECT_EQ(observation["queries"], Json::parse(R"(["x"])"));
  EXPECT_EQ(observation["files"][0]["path"], "a.rs");
  EXPECT_EQ(observation["files"][0]["contentChars"], 5);
  EXPECT_EQ(observation["completed_changes"][0]["kind"], "edit");
  EXPECT_EQ(observation["completed_changes"][0]["content_bytes"], 3);
}

TEST_F(BrainRawEventsTest, WriteFailuresReturnTheDatabaseText) {
  Json events = Json::parse(R"([{"id": "x"}])");
  auto missing_turn = insert_turn_raw_events(db(), "th", "no-turn", &events);
  ASSERT_FALSE(missing_turn.ok());
  EXPECT_NE(missing_turn.error().find("FOREIGN KEY"), std::string::npos) << missing_turn.error();

  Json bad_text = Json::array({Json{{"id", "y"}, {"args", {{"path", std::string("\xff\xfe")}}}}});
  EXPECT_FALSE(insert_turn_raw_events(db(), "th", "T", &bad_text).ok());
}

TEST(BrainRemoveMessage, DropsTheMessageWhereverItIs) {
  const Json turns = Json::parse(R"([
    {"id": "t1", "userMessage": {"id": "u1"}, "rawEvents": [{"id": "a"}, {"id": "call", "toolCallId": "c9"}]},
    {"id": "t2", "userMessage": {"id": "u2"}, "rawEvents": [{"id": "b"}]},
    {"id": "t3", "userMessage": {"id": 3}, "rawEvents": [{"id": "c9:result", "toolCallId": "c9"}], "x": 1},
    {"id": "t4", "rawEvents": "none"}
  ])");
  struct Case {
    const char* message_id;
    std::vector<const char*> turn_ids;
  };
  const Case cases[] = {
      {"u2", {"t1", "t3", "t4"}},
      {"c9", {"t1", "t2", "t4"}},  // t3 loses its only event
      {"a", {"t1", "t2", "t3", "t4"}},
  };
  for (const Case& c : cases) {
    auto kept = remove_message_from_turns(turns, c.message_id);
    ASSERT_TRUE(kept.ok()) << kept.error();
    std::vector<std::string> ids;
    for (const Json& turn : *kept) ids.push_back(turn["id"]);
    EXPECT_EQ(ids, std::vector<std::string>(c.turn_ids.begin(), c.turn_ids.end())) << c.message_id;
  }

  auto without_call = remove_message_from_turns(turns, "c9");
  ASSERT_TRUE(without_call.ok());
  EXPECT_EQ((*without_call)[0]["rawEvents"], Json::parse(R"([{"id": "a"}])"));
  EXPECT_EQ((*without_call)[1], turns[1]);

  for (const char* absent : {"nobody", " u2", "3"}) {
    auto missing = remove_message_from_turns(turns, absent);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), std::string("truncate_after: message not found: ") + absent);
  }
}

TEST(BrainEventLabels, CarryAndMatch) {
  Json target = Json::parse(R"({"id": "e"})");
  carry_event_label_and_wire_kind(Json::parse(R"({"metadata": {"label": " L ", "wireKind": 4}})"), target);
  EXPECT_EQ(target, Json::parse(R"({"id": "e", "label": "L", "metadata": {"label": "L", "wireKind": 4}})"));

  Json kept = Json::parse(R"({"id": "e", "metadata": {"k": 1}})");
  carry_event_label_and_wire_kind(Json::parse(R"({"label": ""})"), kept);
  EXPECT_EQ(kept, Json::parse(R"({"id": "e", "metadata": {"k": 1}})"));

  Json plain = Json::parse(R"({"id": "e"})");
  carry_event_label_and_wire_kind(Json::parse(R"({"id": "e"})"), plain);
  EXPECT_EQ(plain, Json::parse(R"({"id": "e"})"));

  Json text = "not an event";
  carry_event_label_and_wire_kind(text, text);
  EXPECT_EQ(text, "not an event");

  EXPECT_TRUE(event_matches_message_id(Json::parse(R"({"id": "M"})"), "M"));
  EXPECT_TRUE(event_matches_message_id(Json::parse(R"({"id": 1, "toolCallId": "M"})"), "M"));
  EXPECT_TRUE(event_matches_message_id(Json::parse(R"({"id": "other", "toolCallId": "M"})"), "M"));
  EXPECT_FALSE(event_matches_message_id(Json::parse(R"({"id": "m", "toolCallId": "M "})"), "M"));
  EXPECT_FALSE(event_matches_message_id(Json::parse(R"(["M"])"), "M"));
}

TEST(BrainRawEvents, EventsNotForAMessageDropThoseMatchingByIdElseToolCallId) {
  const Json events = Json::array({
      {{"id", "m1"}, {"type", "user"}},
      {{"toolCallId", "m1"}},
      // An id that is another text still lets a matching toolCallId claim the event.
      {{"id", "m2"}, {"toolCallId", "m1"}},
      {{"id", 7}, {"toolCallId", "m1"}},
      {{"id", "m1 "}},
      {{"id", "M1"}},
      {{"toolCallId", 1}},
      "m1",
      nullptr,
  });
  EXPECT_EQ(events_not_for_message_id(events, "m1"),
            Json::array({events[4], events[5], events[6], events[7], events[8]}));
  EXPECT_EQ(events_not_for_message_id(events, "absent"), events);
  EXPECT_EQ(events_not_for_message_id(Json::object({{"id", "m1"}}), "m1"), Json::array());
  EXPECT_EQ(events_not_for_message_id(Json(), "m1"), Json::array());
}

}  // namespace
}  // namespace quorvex::brain
