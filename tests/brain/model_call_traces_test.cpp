#include "brain/model_call_traces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Traces that send a request: their tools' column holds the text of the member it lifts; their calls' column
// keeps no second copy of the calls the object holds, and they read back from the object, whichever of the
// trace's own calls and its response's are taken; each head is stored once however many traces send it.
TEST_F(BrainModelCallTracesTest, ATraceThatSentARequestLiftsTheTextsItsObjectHolds) {
  const std::string body = R"({"model": "m", "tools": [{"name": "read", "about": "é \" \u2028"}],
                                "messages": [{"role": "user", "content": "hi"}]})";
  const std::string other_body = R"({"model": "n", "messages": [{"role": "user", "content": "hi"}]})";
  struct Case {
    std::string trace;
    std::string available_tools;
    std::string tool_calls;
  };
  const std::vector<Case> cases = {
      // the response's calls, with arguments to escape
      {R"({"rawRequestBody": )" + body + R"(, "availableTools": ["read", "edit"],
          "response": {"model": "m", "toolCalls": [{"id": "c1", "function": {"name": "read",
                        "arguments": "{\"path\": \"a\\nb\", \"ü\": [1, 2.5, null]}"}}], "usage": {}}})",
       R"(["read","edit"])", R"([{"function":{"arguments":"{\"path\": \"a\\nb\", \"ü\": [1, 2.5, null]}","name":"read"},"id":"c1"}])"},
      // its own calls win over the response's
      {R"({"requestBody": )" + body + R"(, "toolCalls": [{"id": "own"}], "availableTools": {"all": true},
          "response": {"toolCalls": [{"id": "theirs"}]}})",
       R"({"all":true})", R"([{"id":"own"}])"},
      // its own calls empty: the response's
      {R"({"rawRequestBody": )" + body + R"(, "toolCalls": [], "response": {"toolCalls": [{"id": "r"}]}})", "[]",
       R"([{"id":"r"}])"},
      // another head, then the first again; a response that is not an object
      {R"({"rawRequestBody": )" + other_body + R"(, "availableTools": [], "response": [1]})", "[]", "[]"},
      {R"({"rawRequestBody": )" + body + R"(, "response": {"toolCalls": []}})", "[]", "[]"},
  };
  std::string traces = "[";
  for (const Case& one : cases) traces += (traces.size() > 1 ? "," : "") + one.trace;
  replace("T", traces + "]");
  Json expected = Json::array();
  for (const Case& one : cases)
    expected.push_back(Json::array({one.available_tools, one.tool_calls == "[]" ? "[]" : ""}));
  EXPECT_EQ(rows("SELECT available_tools_json, tool_calls_json FROM model_call_traces ORDER BY trace_index"),
            expected);
  // Each trace reads back as it was given.
  const Json given = Json::parse(traces + "]");
  const Json loaded = load_turn_model_call_traces(db(), "T");
  ASSERT_EQ(loaded.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    for (const auto& [key, value] : given[i].items()) {
      if (key != "toolCalls" && key != "availableTools") EXPECT_EQ(loaded[i][key], value) << i << " " << key;
    }
    EXPECT_EQ(loaded[i]["toolCalls"], Json::parse(cases[i].tool_calls)) << i;
    EXPECT_EQ(loaded[i]["availableTools"], Json::parse(cases[i].available_tools)) << i;
  }
  // Two heads, named by every trace that sent them.
  EXPECT_EQ(rows("SELECT COUNT(DISTINCT json_extract(request_parts_json, '$.rawRequestBody.head')) "
                 "FROM model_call_traces WHERE json_extract(request_parts_json, '$.rawRequestBody.head') IS NOT NULL"),
            Json::parse("[[2]]"));
  EXPECT_EQ(rows("SELECT json_extract(request_parts_json, '$.requestBody.head') = "
                 "(SELECT json_extract(request_parts_json, '$.rawRequestBody.head') FROM model_call_traces "
                 "WHERE trace_index = 0) FROM model_call_traces WHERE trace_index = 1"),
            Json::parse("[[1]]"));

  // A call's text that is not UTF-8 fails the write as before.
  Json bad = Json::parse("[" + cases[0].trace + "]");
  bad[0]["response"]["toolCalls"][0]["id"] = std::string("\xff");
  EXPECT_FALSE(replace_turn_model_call_traces(db(), "U", &bad).ok());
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
