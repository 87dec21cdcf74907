#include "brain/model_call_traces.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

class BrainModelCallTracesTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { add_thread_with_turns("th", {"T", "U"}); }

  void replace(const std::string& turn, const std::string& traces_text) {
    Json traces = Json::parse(traces_text);
    auto written = replace_turn_model_call_traces(db(), turn, &traces);
    ASSERT_TRUE(written.ok()) << written.error();
  }
};

TEST_F(BrainModelCallTracesTest, TracesBecomeRowsWithLiftedColumns) {
  replace("T", R"([
    {"iteration": 1, "model": "asked", "messageCount": 4, "availableTools": [{"name": "read"}],
     "toolCalls": [{"id": "c1"}],
     "response": {"model": "served", "assistantChars": 12, "hadToolCalls": false,
                  "usage": {"prompt_tokens": 100, "completion_tokens": 20, "total_tokens": 120,
                            "cached_tokens": -3}}},
    {"iteration": 2.5, "model": "top", "messageCount": "4", "availableTools": {"all": true},
     "response": {"model": 7, "toolCalls": [{"id": "c2"}],
                  "usage": {"prompt_tokens": 1.5, "completion_tokens": "2",
                            "total_tokens": 18446744073709551615}}},
    {"availableTools": [], "toolCalls": [], "response": {"hadToolCalls": true, "toolCalls": []}},
    [1, 2]
  ])");
  EXPECT_EQ(
      rows("SELECT storage_id, turn_id, trace_index, iteration, model, prompt_tokens, completion_tokens, "
           "total_tokens, cached_tokens, message_count, assistant_chars, had_tool_calls, "
           "available_tools_json, tool_calls_json FROM model_call_traces ORDER BY trace_index"),
      Json::parse(R"([
    ["T:0","T",0,1,"served",100,20,120,-3,4,12,1,"[{\"name\":\"read\"}]","[{\"id\":\"c1\"}]"],
    ["T:1","T",1,null,"top",0,0,0,0,0,0,1,"{\"all\":true}","[{\"id\":\"c2\"}]"],
    ["T:2","T",2,null,null,0,0,0,0,0,0,1,"[]","[]"],
    ["T:3","T",3,null,null,0,0,0,0,0,0,0,"[]","[]"]
  ])"));
  EXPECT_EQ(rows("SELECT trace_json FROM model_call_traces WHERE trace_index = 3"),
            Json::parse(R"([["[1,2]"]])"));

  // Replacing keeps other turns and leaves no stale rows; no list means no rows.
  replace("U", R"([{"model": "u"}])");
  replace("T", R"([{"model": "again"}])");
  EXPECT_EQ(rows("SELECT storage_id, model FROM model_call_traces ORDER BY storage_id"),
            Json::parse(R"([["T:0","again"],["U:0","u"]])"));
  ASSERT_TRUE(replace_turn_model_call_traces(db(), "T", nullptr).ok());
  EXPECT_EQ(rows("SELECT storage_id FROM model_call_traces"), Json::parse(R"([["U:0"]])"));
}

TEST_F(BrainModelCallTracesTest, WrittenTracesLoadBackWithColumnsOverTheStoredObject) {
  replace("T", R"([
    {"iteration": 3, "model": "a", "messageCount": 2, "extra": "kept",
     "response": {"model": "b", "assistantChars": 9, "toolCalls": [{"id": "c"}],
                  "usage": {"prompt_tokens": 10, "completion_tokens": 5, "total_tokens": 15,
                            "cached_tokens": 4, "cost": 0.25}}},
    {"response": {"usage": {"cost": 2}}},
    {"response": {"usage": {"cost": "0.5"}}}
  ])");
  Json traces = load_turn_model_call_traces(db(), "T");
  ASSERT_EQ(traces.size(), 3u);
  const Json& first = traces[0];
  EXPECT_EQ(first["extra"], "kept");
  EXPECT_EQ(first["iteration"], 3);
  EXPECT_EQ(first["model"], "b");
  EXPECT_EQ(first["usage"], Json::parse(R"({"prompt_tokens": 10, "completion_tokens": 5, "total_tokens": 15,
      "cached_tokens": 4, "fresh_prompt_tokens": 6, "cost": 0.25})"));
  EXPECT_EQ(first["assistantChars"], 9);
  EXPECT_EQ(first["hadToolCalls"], true);
  EXPECT_EQ(first["messageCount"], 2);
  EXPECT_EQ(first["toolCalls"], Json::parse(R"([{"id": "c"}])"));
  EXPECT_EQ(first["availableTools"], Json::array());
  EXPECT_EQ(first["response"]["model"], "b");

  EXPECT_FALSE(traces[1].contains("iteration"));
  EXPECT_FALSE(traces[1].contains("model"));
  ASSERT_TRUE(traces[1]["usage"]["cost"].is_number_float());
  EXPECT_EQ(traces[1]["usage"]["cost"], 2.0);
  EXPECT_FALSE(traces[2]["usage"].contains("cost"));
}

TEST_F(BrainModelCallTracesTest, ColumnsWinAndOddRowsReadAsTheRulesSay) {
  exec(R"sql(
    INSERT INTO model_call_traces (storage_id, turn_id, trace_index, iteration, model, prompt_tokens,
        completion_tokens, total_tokens, cached_tokens, message_count, assistant_chars, had_tool_calls,
        available_tools_json, tool_calls_json, trace_json) VALUES
      ('T:a', 'T', 2, NULL, NULL, 0, 0, 0, 0, 0, 0, 3, 'not json', '[1]', '{"model":"a"}'),
      ('T:b', 'T', 0, 5, 'b', 10, 5, 15, 4, 1, 1, 0, '[]', '[]',
       '{"model":"a","usage":{"prompt_tokens":1}}'),
      ('T:c', 'T', 1, 1, 'x', 1, 1, 1, 1, 1, 1, 1, '[]', '[]', '[1,2]');
  )sql");
  Json traces = load_turn_model_call_traces(db(), "T");
  ASSERT_EQ(traces.size(), 3u);
  EXPECT_EQ(traces[0]["model"], "b");
  EXPECT_EQ(traces[0]["usage"],
            Json::parse(R"({"prompt_tokens": 10, "completion_tokens": 5, "total_tokens": 15,
      "cached_tokens": 4, "fresh_prompt_tokens": 6})"));
  EXPECT_EQ(traces[1], Json::parse("[1,2]"));
  EXPECT_FALSE(traces[2].contains("iteration"));
  EXPECT_EQ(traces[2]["model"], "a");  // NULL column leaves the stored key
  EXPECT_EQ(traces[2]["hadToolCalls"], true);
  EXPECT_EQ(traces[2]["availableTools"], Json::array());
  EXPECT_EQ(traces[2]["toolCalls"], Json::parse("[1]"));

  EXPECT_EQ(load_turn_model_call_traces(db(), "U"), Json::array());
  exec(R"sql(INSERT INTO model_call_traces (storage_id, turn_id, trace_index, prompt_tokens, trace_json)
             VALUES ('U:0', 'U', 0, 'many', '{}'), ('U:1', 'U', 1, 1, '{}');)sql");
  EXPECT_EQ(load_turn_model_call_traces(db(), "U"), Json::array());  // a text token count spoils the read
}

TEST_F(BrainModelCallTracesTest, WriteFailuresReturnTheDatabaseText) {
  Json traces = Json::parse(R"([{"model": "m"}])");
  auto missing_turn = replace_turn_model_call_traces(db(), "no-turn", &traces);
  ASSERT_FALSE(missing_turn.ok());
  EXPECT_NE(missing_turn.error().find("FOREIGN KEY"), std::string::npos) << missing_turn.error();

  Json bad_text = Json::array({Json{{"model", std::string("\xff")}}});
  EXPECT_FALSE(replace_turn_model_call_traces(db(), "T", &bad_text).ok());
}

}  // namespace
}  // namespace quorvex::brain
