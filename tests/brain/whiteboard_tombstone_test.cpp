#include "brain/whiteboard_tombstone.h"

#include <gtest/gtest.h>

#include <string>

#include "support/time.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

using records::stored::TombstoneWhiteboardArgs;

// A thread whose turn holds whiteboard results of call "wb" in several shapes, and
// rows that must never be marked.
class BrainWhiteboardTombstoneTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    add_thread_with_turns("th", {"tu", "other"});
    exec(R"sql(
      INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, tool_call_id, name,
                              metadata_json) VALUES
        ('tu:0', 'wb', 'th', 'tu', 0, 'tool_call', 'wb', 'user.explain_with_whiteboard', '{"label":"Board"}'),
        ('tu:1', 'r1', 'th', 'tu', 1, 'tool_result', 'wb', 'user.explain_with_whiteboard', '{"w":1}'),
        ('tu:2', 'wb', 'th', 'tu', 2, 'tool_result', NULL, 'explain_with_whiteboard', NULL),
        ('tu:3', 'r3', 'th', 'tu', 3, 'tool_result', 'wb', 'explain_with_whiteboard', '[1]'),
        ('tu:4', 'wb', 'th', 'tu', 4, 'tool_result', 'rf', 'read_file', '{}'),
        ('other:0', 'r5', 'th', 'other', 0, 'tool_result', 'wb', 'explain_with_whiteboard', '{}');
    )sql");
  }

  Json metadata_by_storage_id() {
    auto statement = db().prepare("SELECT storage_id, metadata_json FROM raw_events");
    EXPECT_TRUE(statement.ok()) << statement.error();
    Json out = Json::object();
    if (!statement.ok()) return out;
    for (;;) {
      auto step = statement->step();
      if (!step.ok() || !*step) return out;
      auto text = statement->column_optional_text(1);
      out[statement->column_text(0)] = text ? Json::parse(*text) : Json();
    }
  }
};

TEST_F(BrainWhiteboardTombstoneTest, BlankArgumentsAreRefusedBeforeTheStoreOpens) {
  // On a closed store object any use of the store fails: the refusal comes before it.
  HistoryStore& missing = store();
  missing.close();
  for (const TombstoneWhiteboardArgs& args :
       {TombstoneWhiteboardArgs{"th", " ", "wb"}, TombstoneWhiteboardArgs{"", "tu", "wb"},
        TombstoneWhiteboardArgs{"th", "tu", "\t"}}) {
    auto result = update_whiteboard_raw_event_metadata(missing, args);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "threadId, turnId, and toolCallId are required to tombstone a whiteboard.");
  }
}

TEST_F(BrainWhiteboardTombstoneTest, NoMatchingResultChangesNothing) {
  const Json before = metadata_by_storage_id();
  for (const TombstoneWhiteboardArgs& args : {TombstoneWhiteboardArgs{"th", "tu", "nothing"},
                                              TombstoneWhiteboardArgs{"th", "missing-turn", "wb"}}) {
    auto result = update_whiteboard_raw_event_metadata(store(), args);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "No whiteboard tool result matched that turn and tool call.");
  }
  EXPECT_EQ(metadata_by_storage_id(), before);
}

TEST_F(BrainWhiteboardTombstoneTest, MarksEveryWhiteboardResultOfTheCall) {
  auto result = update_whiteboard_raw_event_metadata(store(), {" th ", " tu ", " wb "});
  const Json after = metadata_by_storage_id();
  const Json& mark = after["tu:1"]["whiteboardDeletedAt"];
  ASSERT_TRUE(mark.is_string()) << after.dump();
  EXPECT_TRUE(parse_rfc3339(mark.get<std::string>()).has_value());
  EXPECT_EQ(after["tu:1"], (Json{{"w", 1}, {"whiteboardDeletedAt", mark}}));
  EXPECT_EQ(after["tu:2"], (Json{{"whiteboardDeletedAt", mark}}));  // matched by its own id
  EXPECT_EQ(after["tu:3"], (Json{{"whiteboardDeletedAt", mark}}));  // non-object metadata replaced
  EXPECT_EQ(after["tu:0"], Json::parse(R"({"label":"Board"})"));    // the call row
  EXPECT_EQ(after["tu:4"], Json::object());                         // another tool
  EXPECT_EQ(after["other:0"], Json::object());                      // another turn

  // The answer carries the reloaded thread and its feed, whose card shows the mark.
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ((*result)["thread"]["id"], "th");
  const Json& feed = (*result)["feed"];
  ASSERT_TRUE(feed.is_array());
  bool card_marked = false;
  for (const Json& item : feed) {
    if (item.value("id", "") == "wb" && item.contains("metadata")) {
      card_marked = card_marked || item["metadata"].value("whiteboardDeletedAt", "") == mark;
    }
  }
  EXPECT_TRUE(card_marked) << feed.dump();
}

TEST_F(BrainWhiteboardTombstoneTest, AMissingThreadIsReportedAfterTheMarkIsKept) {
  auto result = update_whiteboard_raw_event_metadata(store(), {"ghost", "tu", "wb"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Whiteboard tombstone: thread vanished after update");
  EXPECT_TRUE(metadata_by_storage_id()["tu:1"].contains("whiteboardDeletedAt"));
}

}  // namespace
}  // namespace quorvex::brain
