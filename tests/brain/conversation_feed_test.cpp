#include "brain/conversation_feed.h"

#include <gtest/gtest.h>

#include <string>

#include "brain/feed_values.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

// A real brain store in a temporary folder, filled with plain SQL.
class ConversationFeedTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    exec(R"sql(
      INSERT INTO threads (id, title) VALUES ('th', 'T'), ('empty', 'E');
      INSERT INTO turns (id, thread_id, turn_index, model, completed_at, tool_count, token_usage_json)
        VALUES ('tu', 'th', 2, 'turn-model', '2026-01-01T00:00:00Z', 1,
                '{"prompt":100,"completion":20,"cached":30,"cost":0.5}');
    )sql");
  }

  std::vector<Json> feed(const std::string& thread = "th") {
    auto items = load_conversation_feed(store(), thread);
    EXPECT_TRUE(items.ok()) << items.error();
    return items.ok() ? *items : std::vector<Json>{};
  }

  Json only_item(const std::string& thread = "th") {
    auto items = feed(thread);
    EXPECT_EQ(items.size(), 1u);
    return items.empty() ? Json() : items.front();
  }
};

TEST_F(ConversationFeedTest, UnknownOrEmptyThreadGivesEmptyList) {
  EXPECT_TRUE(feed("empty").empty());
  EXPECT_TRUE(feed("nobody").empty());
  // The id is bound, never placed in the SQL text.
  EXPECT_TRUE(feed("th' OR '1'='1").empty());
}

TEST_F(ConversationFeedTest, MessagesMapKindAndRoleInTurnOrder) {
  exec(R"sql(
    INSERT INTO turns (id, thread_id, turn_index) VALUES ('t0', 'th', 0);
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, content, metadata_json,
                            images_json, created_at) VALUES
      ('tu:0', 'u1', 'th', 'tu', 0, 'message', 'user', 'hello', NULL, '["img"]', 'c0'),
      ('tu:1', 'r1', 'th', 'tu', 1, 'message', 'assistant', '', '{"reasoning":true}', '[]', NULL),
      ('tu:2', 's1', 'th', 'tu', 2, 'system', 'system', 'note', 'not json', '{}', NULL),
      ('t0:0', 'early', 'th', 't0', 0, 'message', 'user', 'first', NULL, NULL, NULL);
  )sql");
  auto items = feed();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]["id"], "early");
  EXPECT_EQ(items[0]["turnOrdinal"], 0);

  const Json& user = items[1];
  EXPECT_EQ(user, Json::parse(R"({"id":"u1","threadId":"th","turnId":"tu","turnOrdinal":2,"eventIndex":0,
      "type":"user","role":"user","content":"hello","images":["img"],"createdAt":"c0"})"));

  const Json& reasoning = items[2];
  EXPECT_EQ(reasoning["type"], "text");
  EXPECT_EQ(reasoning["role"], "assistant");
  EXPECT_EQ(reasoning["content"], "");  // an empty text still counts
  EXPECT_FALSE(reasoning.contains("images"));
  EXPECT_EQ(reasoning["metadata"], Json::parse(R"({"reasoning":true,"model":"turn-model",
      "turnCompletedAt":"2026-01-01T00:00:00Z","toolCount":1,
      "usage":{"prompt_tokens":100,"completion_tokens":20,"total_tokens":0,"cached_tokens":30,
               "fresh_prompt_tokens":70,"cost":0.5}})"));

  const Json& system = items[3];
  EXPECT_EQ(system["type"], "system");
  EXPECT_EQ(system["role"], "system");
  EXPECT_FALSE(system.contains("metadata"));  // unparsable metadata starts empty; no assistant additions
  EXPECT_FALSE(system.contains("images"));
}

TEST_F(ConversationFeedTest, AssistantMetadataTakesTheTurnModel) {
  exec(R"sql(
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, content, metadata_json)
      VALUES ('tu:0', 'a1', 'th', 'tu', 0, 'message', 'assistant', 'hi', '{"model":"other","x":1}');
  )sql");
  auto item = only_item();
  EXPECT_EQ(item["type"], "text");
  EXPECT_EQ(item["metadata"]["model"], "turn-model");
  EXPECT_EQ(item["metadata"]["x"], 1);
}

TEST_F(ConversationFeedTest, ToolCardWithoutMetadataGetsZeroUsage) {
  exec(R"sql(
    INSERT INTO threads (id, title) VALUES ('bare', 'B');
    INSERT INTO turns (id, thread_id, turn_index) VALUES ('t5', 'bare', 0);
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name,
                            args_json, result) VALUES
      ('t5:0', 'c', 'bare', 't5', 0, 'tool_call', NULL, 'call-1', 'read', '{}', NULL),
      ('t5:1', 'r', 'bare', 't5', 1, 'tool_result', NULL, 'call-1', 'read', NULL, 'ok');
  )sql");
  auto item = only_item("bare");
  EXPECT_EQ(item["id"], "call-1");
  EXPECT_EQ(item["type"], "tool");
  EXPECT_EQ(item["role"], "assistant");
  EXPECT_EQ(item["name"], "read");
  EXPECT_EQ(item["result"], "ok");
  EXPECT_FALSE(item.contains("args"));  // "{}" is not meaningful
  EXPECT_FALSE(item.contains("observation"));
  EXPECT_FALSE(item.contains("label"));
  EXPECT_EQ(item["metadata"], Json::parse(R"({"usage":{"prompt_tokens":0,"completion_tokens":0,"total_tokens":0,
      "cached_tokens":0,"fresh_prompt_tokens":0}})"));
}

TEST_F(ConversationFeedTest, ToolCardArgumentsAndLiftedLabels) {
  exec(R"sql(
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name,
                            args_json, metadata_json) VALUES
      ('tu:0', 'c1', 'th', 'tu', 0, 'tool_call', NULL, 'k1', 'write',
       '{"path":"a.txt","content":"0123456789"}', '{"label":"  Write a  ","wireKind":"\tedit\n"}'),
      ('tu:1', 'c2', 'th', 'tu', 1, 'tool_call', NULL, 'k2', 'read', 'not json', '{"label":"   ","wireKind":7}');
  )sql");
  auto items = feed();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["args"], Json::parse(R"({"path":"a.txt","contentChars":10})"));
  EXPECT_EQ(items[0]["label"], "Write a");
  EXPECT_EQ(items[0]["wireKind"], "edit");
  EXPECT_EQ(items[0]["metadata"]["label"], "  Write a  ");
  EXPECT_EQ(items[0]["metadata"]["wireKind"], "\tedit\n");
  EXPECT_EQ(items[0]["status"], "running");

  EXPECT_FALSE(items[1].contains("args"));
  EXPECT_FALSE(items[1].contains("label"));
  EXPECT_FALSE(items[1].contains("wireKind"));
}

TEST_F(ConversationFeedTest, ObservationColumnsBecomeTheObservationObject) {
  exec(R"sql(
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name)
      VALUES ('tu:0', 'c1', 'th', 'tu', 0, 'tool_call', NULL, 'k1', 'plan'),
             ('tu:1', 'c2', 'th', 'tu', 1, 'tool_call', NULL, 'k2', 'edit');
    INSERT INTO raw_event_observations (storage_id, planned_item_id) VALUES ('tu:0', 'p-1');
    INSERT INTO raw_event_observations (storage_id, kind, exit_code, applied, rejected, terminal_status)
      VALUES ('tu:1', 'edit', 0, 2, 0, 'done');
    INSERT INTO raw_event_observation_paths VALUES ('tu:1', 'paths', 0, 'a.txt');
    INSERT INTO raw_event_observation_files (storage_id, relation, ordinal, path, operation, content_chars) VALUES
      ('tu:1', 'completed_changes', 0, 'new.txt', 'create', 120),
      ('tu:1', 'completed_changes', 1, 'zero.txt', 'create', 0);
  )sql");
  auto items = feed();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["observation"], Json::parse(R"({"plannedItemId":"p-1","planned_item_id":"p-1"})"));

  const Json& obs = items[1]["observation"];
  EXPECT_EQ(obs["kind"], "edit");
  EXPECT_EQ(obs["exitCode"], 0);
  EXPECT_EQ(obs["applied"], true);
  EXPECT_EQ(obs["rejected"], false);
  EXPECT_FALSE(obs.contains("unavailable"));
  EXPECT_EQ(obs["terminalStatus"], "done");
  EXPECT_EQ(obs["paths"], Json::parse(R"(["a.txt"])"));
  EXPECT_FALSE(obs.contains("queries"));
  EXPECT_FALSE(obs.contains("files"));
  ASSERT_EQ(obs["completed_changes"].size(), 2u);
  EXPECT_EQ(obs["completed_changes"][0]["kind"], "create");
  EXPECT_EQ(obs["completed_changes"][0]["content_bytes"], 120);
  EXPECT_EQ(obs["completed_changes"][0]["path"], "new.txt");
  EXPECT_EQ(obs["completed_changes"][1]["content_bytes"], 0);
  EXPECT_FALSE(obs["completed_changes"][1].contains("bytes_written"));
}

TEST_F(ConversationFeedTest, WrongColumnTypeFailsTheWholeCall) {
  exec(R"sql(
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name)
      VALUES ('tu:0', 'c1', 'th', 'tu', 0, 'tool_call', NULL, 'k1', 'run');
    INSERT INTO raw_event_observations (storage_id, exit_code) VALUES ('tu:0', 'abc');
  )sql");
  auto items = load_conversation_feed(store(), "th");
  EXPECT_FALSE(items.ok());
}

TEST(CompletedChangeTest, KindAndSizesFollowTheRules) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"({"operation":"create","contentChars":120})",
       R"({"operation":"create","contentChars":120,"kind":"create","content_bytes":120,"bytes_written":120})"},
      {R"({"kind":"  ","operation":" create "})", R"({"kind":"create","operation":" create "})"},
      {R"({"operation":"   "})", R"({"kind":"edit","operation":"   "})"},
      {R"({"operation":5})", R"({"kind":"edit","operation":5})"},
      {R"({"kind":"delete","operation":"create"})", R"({"kind":"delete","operation":"create"})"},
      {R"({"kind":"edit","content_bytes":0,"contentChars":9})", R"({"kind":"edit","content_bytes":0,"contentChars":9})"},
      {R"({"kind":"edit","contentChars":0})", R"({"kind":"edit","contentChars":0})"},
      {R"({"kind":"edit","content_bytes":null,"contentChars":4})",
       R"({"kind":"edit","content_bytes":4,"bytes_written":4,"contentChars":4})"},
      {R"({"kind":"edit","content_bytes":1.5,"contentChars":-3})", R"({"kind":"edit","content_bytes":1.5,"contentChars":-3})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_completed_change(Json::parse(c.in)), Json::parse(c.out)) << c.in;
  }
  EXPECT_EQ(normalize_completed_change(Json("x")), Json("x"));
  EXPECT_EQ(normalize_completed_changes(Json::parse(R"([{"operation":"create"},3])")),
            Json::parse(R"([{"operation":"create","kind":"create"},3])"));
  EXPECT_EQ(normalize_completed_changes(Json::parse(R"({"a":1})")), Json::parse(R"({"a":1})"));
}

TEST(LiftLabelTest, ItemLabelWinsWhenNonBlank) {
  Json item = Json::parse(R"({"label":"mine","wireKind":" ","metadata":{"label":"theirs","wireKind":"w"}})");
  lift_tool_item_label_and_wire_kind(item);
  EXPECT_EQ(item["label"], "mine");
  EXPECT_EQ(item["wireKind"], "w");
  Json bare = Json::parse(R"({"label":" "})");
  lift_tool_item_label_and_wire_kind(bare);
  EXPECT_EQ(bare, Json::parse(R"({"label":" "})"));
}

TEST(FeedValuesTest, SummarizeToolArgsReplacesContentsAtAnyDepth) {
  EXPECT_EQ(summarize_tool_args(Json::parse(R"({"path":"p","content":"abcd\u00e9"})")),
            Json::parse(R"({"path":"p","contentChars":6})"));
  EXPECT_EQ(summarize_tool_args(Json::parse(R"({"edits":[{"old_content":"ab","new_content":null}]})")),
            Json::parse(R"({"edits":[{"old_contentChars":2,"new_contentChars":0}]})"));
  EXPECT_EQ(summarize_tool_args(Json::parse(R"({"content":{"x":1},"Content":"keep"})")),
            Json::parse(R"({"contentChars":7,"Content":"keep"})"));
  EXPECT_EQ(summarize_tool_args(Json(5)), Json(5));
}

TEST(FeedValuesTest, TokenUsageFromStoredText) {
  EXPECT_EQ(token_usage_from_text(std::string(R"({"prompt":10,"cached":40,"completion":1.5,"total":"9"})")),
            Json::parse(R"({"prompt_tokens":10,"completion_tokens":0,"total_tokens":0,"cached_tokens":40,
                "fresh_prompt_tokens":0})"));
  EXPECT_EQ(token_usage_from_text(std::string(R"({"cost":"0.5"})"))->contains("cost"), false);
  EXPECT_FALSE(token_usage_from_text(std::nullopt));
  EXPECT_FALSE(token_usage_from_text(std::string("[]")));
  EXPECT_FALSE(token_usage_from_text(std::string("{bad")));
}

TEST(FeedValuesTest, TurnUsageDefaultsTotalAndDropsAllZero) {
  struct Case {
    const char* stored;
    const char* usage;  // "" for nothing
  };
  const Case cases[] = {
      {R"({"prompt":100,"completion":20,"cached":30})",
       R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":120,"cached_tokens":30,"fresh_prompt_tokens":70})"},
      {R"({"prompt":0,"completion":0})", ""},
      {R"({"total":5})",
       R"({"prompt_tokens":0,"completion_tokens":0,"total_tokens":5,"cached_tokens":0,"fresh_prompt_tokens":0})"},
      {R"({"prompt":1.5,"completion":2})",
       R"({"prompt_tokens":0,"completion_tokens":2,"total_tokens":2,"cached_tokens":0,"fresh_prompt_tokens":0})"},
      {R"({"prompt":1,"cost":0.5})",
       R"({"prompt_tokens":1,"completion_tokens":0,"total_tokens":1,"cached_tokens":0,"fresh_prompt_tokens":1,
           "cost":0.5})"},
      {R"({"prompt":1,"cost":"0.5"})",
       R"({"prompt_tokens":1,"completion_tokens":0,"total_tokens":1,"cached_tokens":0,"fresh_prompt_tokens":1})"},
      {"[1]", ""},
      {"nope", ""},
  };
  for (const auto& c : cases) {
    auto usage = turn_usage_from_text(std::string(c.stored));
    if (std::string(c.usage).empty()) {
      EXPECT_FALSE(usage) << c.stored;
    } else {
      EXPECT_EQ(usage, Json::parse(c.usage)) << c.stored;
    }
  }
  EXPECT_FALSE(turn_usage_from_text(std::nullopt));
}

TEST(FeedValuesTest, DisplayTextOfValues) {
  EXPECT_FALSE(feed_display_text(std::nullopt));
  EXPECT_FALSE(feed_display_text(Json()));
  EXPECT_FALSE(feed_display_text(Json("  ")));
  EXPECT_EQ(feed_display_text(Json(" word ")), " word ");
  EXPECT_EQ(feed_display_text(Json(42)), "42");
  EXPECT_EQ(feed_display_text(Json::parse(R"({"b":[1],"a":true})")), R"({"a":true,"b":[1]})");
}

TEST(FeedValuesTest, OptionalPutsLeaveAbsentValuesOut) {
  Json object = Json::object();
  insert_optional_flag(object, "two", 2);
  insert_optional_flag(object, "zero", 0);
  insert_optional_flag(object, "none", std::nullopt);
  insert_optional_integer(object, "n", -4);
  insert_optional_text(object, "t", std::string());
  insert_if_meaningful(object, "null", Json());
  insert_if_meaningful(object, "arr", Json::array());
  insert_if_meaningful(object, "obj", Json::object());
  insert_if_meaningful(object, "f", Json(false));
  EXPECT_EQ(object, Json::parse(R"({"two":true,"zero":false,"n":-4,"t":"","f":false})"));
}

}  // namespace
}  // namespace quorvex::brain
