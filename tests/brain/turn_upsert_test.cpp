#include "brain/turn_upsert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/time.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

class BrainTurnUpsert : public quorvex::testing::BrainStoreTest {
 protected:
  void upsert(std::string_view thread, const Json& turn) {
    auto st = upsert_brain_turn(store(), thread, turn);
    ASSERT_TRUE(st.ok()) << st.error();
  }

  static Json turn(const std::string& id, const std::string& message) {
    return {{"id", id}, {"userMessage", {{"role", "user"}, {"content", message}}}};
  }
};

TEST_F(BrainTurnUpsert, RefusesATurnWithoutStringIdOrABlankThreadBeforeOpening) {
  struct Case {
    const char* name;
    std::string thread;
    Json turn;
    const char* error;
  };
  const Case cases[] = {
      {"no id", "t", {{"userMessage", "hi"}}, "turn.id is required for upsert_turn"},
      {"numeric id", "t", {{"id", 7}}, "turn.id is required for upsert_turn"},
      {"not an object", "t", Json::array({"id"}), "turn.id is required for upsert_turn"},
      {"blank thread", " \t\n", {{"id", "turn-1"}}, "threadId is required for upsert_turn"},
      {"empty thread", "", {{"id", "turn-1"}}, "threadId is required for upsert_turn"},
  };
  // On a closed store object any use of the store fails: the refusal comes before it.
  store().close();
  for (const auto& c : cases) {
    auto st = upsert_brain_turn(store(), c.thread, c.turn);
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_EQ(st.error(), c.error) << c.name;
  }
}

TEST_F(BrainTurnUpsert, NewThreadTakesItsTitleFromTheUserMessage) {
  upsert("  thread-a ", turn("turn-1", "  Fix   the\nlogin   form  "));
  upsert("thread-b", turn("turn-2", "   "));
  upsert("thread-c", {{"id", "turn-3"}});

  EXPECT_EQ(text("SELECT title FROM threads WHERE id = 'thread-a'"), "Fix the login form");
  EXPECT_EQ(text("SELECT title FROM threads WHERE id = 'thread-b'"), "New Chat");
  EXPECT_EQ(text("SELECT title FROM threads WHERE id = 'thread-c'"), "New Chat");
  auto created = text("SELECT created_at FROM threads WHERE id = 'thread-a'");
  ASSERT_TRUE(created.has_value());
  EXPECT_TRUE(parse_rfc3339(*created).has_value()) << *created;
  EXPECT_TRUE(created->ends_with("+00:00")) << *created;
  EXPECT_EQ(created, text("SELECT updated_at FROM threads WHERE id = 'thread-a'"));
  EXPECT_EQ(text("SELECT thread_id FROM turns WHERE id = 'turn-1'"), "thread-a");
}

TEST_F(BrainTurnUpsert, RetitlesOnlyPlaceholderTitlesAndLeavesUpdatedAtAlone) {
  exec(
      "INSERT INTO threads (id, title, created_at, updated_at) VALUES "
      "('placeholder', 'New Chat', 'c', 'u'), ('named', 'Release notes', 'c', 'u')");
  upsert("placeholder", turn("turn-1", "Write the changelog"));
  upsert("named", turn("turn-2", "Write the changelog"));
  EXPECT_EQ(text("SELECT title FROM threads WHERE id = 'placeholder'"), "Write the changelog");
  EXPECT_EQ(text("SELECT title FROM threads WHERE id = 'named'"), "Release notes");
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE updated_at = 'u' AND created_at = 'c'"), 2);
}

TEST_F(BrainTurnUpsert, AgainKeepsTheIndexAndOneSetOfEvents) {
  const Json events = Json::parse(R"([
    {"id": "e1", "type": "message", "role": "user", "content": "hi"},
    {"id": "c1", "type": "tool_call", "toolCallId": "c1", "name": "read_file"},
    {"id": "r1", "type": "tool_result", "toolCallId": "c1", "name": "read_file", "result": "ok"}
  ])");
  Json first = turn("turn-1", "one");
  first["rawEvents"] = events;
  upsert("t", first);
  upsert("t", turn("turn-2", "two"));
  upsert("t", first);
  EXPECT_EQ(count("SELECT turn_index FROM turns WHERE id = 'turn-1'"), 0);
  EXPECT_EQ(count("SELECT turn_index FROM turns WHERE id = 'turn-2'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_events WHERE turn_id = 'turn-1'"), 3);
  EXPECT_EQ(count("SELECT tool_count FROM turns WHERE id = 'turn-1'"), 1);
}

TEST_F(BrainTurnUpsert, NewTurnIndexIsTheTurnCount) {
  exec(
      "INSERT INTO threads (id, title) VALUES ('t', 'x');"
      "INSERT INTO turns (id, thread_id, turn_index) VALUES ('a', 't', 0), ('b', 't', 1), ('c', 't', 5)");
  upsert("t", turn("d", "next"));
  EXPECT_EQ(count("SELECT turn_index FROM turns WHERE id = 'd'"), 3);
}

TEST_F(BrainTurnUpsert, WritesTheColumnsOfTheTurn) {
  Json full = Json::parse(R"({
    "id": "turn-1", "userMessage": {"content": "hi", "id": "m1"}, "startedAt": "s", "completedAt": 5,
    "tokenUsage": {"prompt": 3}, "model": "m", "remoteTunnelRunId": "r", "cloudRunId": null,
    "metadata": {"note": 1, "modelCallTraces": [{"model": "x"}]},
    "rawEvents": [{"id": "a", "type": "tool_call"}, {"id": "b", "type": "tool_call"},
                  {"id": "c", "type": "tool_result"}, {"id": "d", "type": " tool_call"}],
    "ignored": true
  })");
  upsert("t", full);
  upsert("t", {{"id", "turn-2"}, {"tokenUsage", nullptr}});
  upsert("t", {{"id", "turn-3"}, {"userMessage", nullptr}});

  auto column = [&](const char* name, const char* id) {
    return text(std::string("SELECT ") + name + " FROM turns WHERE id = '" + id + "'");
  };
  EXPECT_EQ(column("user_message_json", "turn-1"), R"({"content":"hi","id":"m1"})");
  EXPECT_EQ(column("started_at", "turn-1"), "s");
  EXPECT_EQ(column("completed_at", "turn-1"), std::nullopt);
  EXPECT_EQ(column("token_usage_json", "turn-1"), R"({"prompt":3})");
  EXPECT_EQ(column("tool_count", "turn-1"), "2");
  EXPECT_EQ(column("model", "turn-1"), "m");
  EXPECT_EQ(column("metadata_json", "turn-1"), R"({"note":1})");
  EXPECT_EQ(column("remote_tunnel_run_id", "turn-1"), "r");
  EXPECT_EQ(column("cloud_run_id", "turn-1"), std::nullopt);
  EXPECT_EQ(column("token_usage_json", "turn-2"), "null");
  EXPECT_EQ(column("token_usage_json", "turn-3"), "{}");
  EXPECT_EQ(column("user_message_json", "turn-3"), std::nullopt);
  EXPECT_EQ(column("metadata_json", "turn-3"), "{}");
  // Traces inside the metadata are dropped, not stored as rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces"), 0);
}

TEST_F(BrainTurnUpsert, TracesAreReplacedByAGivenListAndKeptWithoutOne) {
  Json traced = turn("turn-1", "one");
  traced["modelCallTraces"] =
      Json::parse(R"([{"model": "a", "iteration": 1}, {"model": "b", "iteration": 2}])");
  upsert("t", traced);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'turn-1'"), 2);

  upsert("t", turn("turn-1", "one, edited"));  // no modelCallTraces key: the stored ones stay
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'turn-1'"), 2);
  EXPECT_EQ(text("SELECT model FROM model_call_traces WHERE storage_id = 'turn-1:1'"), "b");

  traced["modelCallTraces"] = Json::array();
  upsert("t", traced);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'turn-1'"), 0);
}

TEST_F(BrainTurnUpsert, AFailureStoresNothingOfTheTurn) {
  upsert("t", turn("turn-1", "kept"));
  for (const char* thread : {"t", "fresh"}) {
    Json bad = turn("turn-2", "lost");
    bad["rawEvents"] = Json::array({{{"id", "e"}, {"type", "tool_call"}, {"args", {{"path", "\xff"}}}}});
    EXPECT_FALSE(upsert_brain_turn(store(), thread, bad).ok()) << thread;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_events"), 0);
  EXPECT_EQ(text("SELECT title FROM threads WHERE id = 't'"), "kept");
}

TEST_F(BrainTurnUpsert, CountsTheTurnsOfOneThread) {
  upsert("t", turn("a", "1"));
  upsert("t", turn("b", "2"));
  upsert("u", turn("c", "3"));
  auto connection = connect();
  EXPECT_EQ(count_thread_turns(connection, "t"), 2);
  EXPECT_EQ(count_thread_turns(connection, "missing"), 0);
  ASSERT_TRUE(connection.exec("DROP VIEW conversation_feed_ui_v1; ALTER TABLE turns RENAME TO gone").ok());
  EXPECT_EQ(count_thread_turns(connection, "t"), 0);
}

}  // namespace
}  // namespace quorvex::brain
