// A turn's requests as its traces keep them, stored: the rows and parts are byte for byte those of the same
// requests built as JSON objects, so writing the bodies from kept wire texts changes nothing that is stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/model_call_traces.h"
#include "brain/trace_request_sharing.h"
#include "brain/trace_store_bound.h"
#include "llm/request_body.h"
#include "llm/sent_body_text.h"
#include "testing/brain_store_fixture.h"

namespace quorvex {
namespace {

llm::ProviderToolCall query_call(int round) {
  llm::ProviderToolCall call;
  call.id = "call_" + std::to_string(round);
  call.function.name = "workspace_query";
  call.function.arguments = R"( {"query": "cart )" + std::to_string(round) + R"(", "note": ")" +
                            std::string(300 + round, 'x') + "\"} ";
  return call;
}

// The conversation before each request of a turn of `rounds` tool rounds: every round adds its call and
// its answer, and the answer takes the place of the round before's, as a search's does.
std::vector<std::vector<llm::ProviderChatMessage>> turn_requests(int rounds) {
  std::vector<llm::ProviderChatMessage> messages;
  llm::ProviderChatMessage system = llm::new_chat_message("system", "You code.\n\t\"quoted\" \\ back");
  system.cache_ephemeral = true;
  messages.push_back(system);
  messages.push_back(llm::new_user_message("Grüße, 世界 🌍: find the cart"));
  std::vector<std::vector<llm::ProviderChatMessage>> requests{messages};
  for (int round = 1; round <= rounds; ++round) {
    llm::ProviderChatMessage call = llm::new_assistant_tool_calls_message("Checking " + std::to_string(round) + ".",
                                                                          {query_call(round)});
    if (round % 3 == 0) call.reasoning = "Thinking about round " + std::to_string(round);
    messages.push_back(call);
    if (round > 1) messages[messages.size() - 2] = llm::new_tool_result_message(
                       "call_" + std::to_string(round - 1), "superseded by the next answer");
    messages.push_back(llm::new_tool_result_message("call_" + std::to_string(round),
                                                    "two files match: a.ts, b.ts (" + std::to_string(round) + ")"));
    requests.push_back(messages);
  }
  return requests;
}

Json trace_of(Json body, int iteration) {
  return Json{{"actor", "coding"},
              {"iteration", iteration},
              {"rawRequestBody", std::move(body)},
              {"response", {{"model", "vendor/model"}, {"content", "answer " + std::to_string(iteration)}}}};
}

class RequestTraceStoreTest : public testing::BrainStoreTest {
 protected:
  void SetUp() override { add_thread_with_turns("th", {"T", "U"}); }

  // Every trace row and every part, as stored.
  std::string stored() {
    return joined_rows("SELECT storage_id, trace_json, request_parts_json FROM model_call_traces ORDER BY storage_id") +
           "\n" + joined_rows("SELECT id, level, body FROM model_call_trace_parts ORDER BY id");
  }
  void clear() { exec("DELETE FROM model_call_traces; DELETE FROM model_call_trace_parts;"); }
};

TEST_F(RequestTraceStoreTest, KeptTextRequestsStoreTheRowsAndPartsOfTheBuiltBodies) {
  const std::vector<Json> tools{
      Json::parse(R"({"type":"function","function":{"name":"workspace_query","parameters":{"type":"object"}}})")};
  const std::vector<llm::ProviderChatMessage> nudge{llm::new_user_message("Finish now.")};
  for (const std::string model : {"anthropic/claude-opus-5", "openai/gpt-5"}) {
    for (bool house : {true, false}) {
      SCOPED_TRACE(model + (house ? " house" : " plain"));
      const auto requests = turn_requests(40);
      std::vector<Json> kept;
      SentMessageTexts sent;
      Json built = Json::array();
      for (std::size_t i = 0; i < requests.size(); ++i) {
        const bool last = i + 1 == requests.size();
        const std::span<const llm::ProviderChatMessage> more = last ? std::span(nudge) : std::span(nudge).first(0);
        std::vector<llm::ProviderChatMessage> all = requests[i];
        all.insert(all.end(), more.begin(), more.end());
        // The turn shares its earlier lists before each request, as the wake does.
        brain::share_turn_request_messages(kept);
        llm::WrittenRequestBody written = llm::write_agent_chat_request(
            model, requests[i], more, tools, 0.2, std::nullopt, std::nullopt, "thread-1", house);
        const Json body = llm::build_agent_chat_request_body(model, all, tools, 0.2, std::nullopt, std::nullopt,
                                                             "thread-1", house);
        ASSERT_EQ(llm::test_support::sent_body_text(written), body.dump());
        llm::add_sent_texts(written, sent);
        kept.push_back(trace_of(std::move(written.record), static_cast<int>(i)));
        built.push_back(trace_of(body, static_cast<int>(i)));
      }
      ASSERT_TRUE(brain::shares_request_list(kept.front()));

      clear();
      const Json kept_traces(kept);
      ASSERT_TRUE(brain::replace_turn_model_call_traces(db(), "T", &kept_traces, &sent).ok());
      const std::string from_kept = stored();
      const Json read_back = brain::load_turn_model_call_traces(db(), "T");
      clear();
      ASSERT_TRUE(brain::replace_turn_model_call_traces(db(), "T", &built).ok());
      EXPECT_EQ(from_kept, stored());
      EXPECT_EQ(read_back.dump(), brain::load_turn_model_call_traces(db(), "T").dump());
      ASSERT_EQ(read_back.size(), built.size());
      EXPECT_EQ(read_back.back()["rawRequestBody"].dump(), built.back()["rawRequestBody"].dump());
    }
  }
}

// Each round's response names the call that the next request sends on in its assistant message: the
// stored trace keeps no copy of it beside that message's part, in its object or its calls' column, and reads
// back with it, from kept texts as from built bodies. The closing response, whose calls no request sends on,
// keeps its own.
TEST_F(RequestTraceStoreTest, AResponsesCallsSentOnInTheNextRequestAreStoredOnceInTheMessagePart) {
  const std::vector<Json> tools{
      Json::parse(R"({"type":"function","function":{"name":"workspace_query","parameters":{"type":"object"}}})")};
  const auto requests = turn_requests(12);
  std::vector<Json> kept;
  SentMessageTexts sent;
  Json built = Json::array();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    brain::share_turn_request_messages(kept);
    llm::WrittenRequestBody written = llm::write_agent_chat_request("openai/gpt-5", requests[i], {}, tools, 0.2,
                                                                    std::nullopt, std::nullopt, "thread-1", false);
    const Json body = llm::build_agent_chat_request_body("openai/gpt-5", requests[i], tools, 0.2, std::nullopt,
                                                         std::nullopt, "thread-1", false);
    llm::add_sent_texts(written, sent);
    kept.push_back(trace_of(std::move(written.record), static_cast<int>(i)));
    built.push_back(trace_of(body, static_cast<int>(i)));
  }
  // Round i's response made the call the request after it sends on; the last made one of its own.
  const auto sent_on = [&](std::size_t i) {
    for (const Json& message : built[i + 1]["rawRequestBody"]["messages"]) {
      if (message.contains("tool_calls") && message["tool_calls"][0]["id"] == "call_" + std::to_string(i + 1))
        return message["tool_calls"];
    }
    return Json();
  };
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Json calls = i + 1 < requests.size() ? sent_on(i) : Json::parse(R"([{"id":"call_last","type":"function",
        "function":{"name":"workspace_query","arguments":"{\"query\": \"last\"}"}}])");
    ASSERT_TRUE(calls.is_array()) << i;
    kept[i]["response"]["toolCalls"] = calls;
    built[i]["response"]["toolCalls"] = calls;
  }

  const Json kept_traces(kept);
  ASSERT_TRUE(brain::replace_turn_model_call_traces(db(), "T", &kept_traces, &sent).ok());
  const std::string from_kept = stored();
  const Json read_back = brain::load_turn_model_call_traces(db(), "T");
  const std::int64_t last = static_cast<std::int64_t>(requests.size()) - 1;
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE tool_calls_json = '' "
                  "AND instr(trace_json, 'toolCalls') = 0 AND json_extract(request_parts_json, '$.responseToolCalls') "
                  "IN (SELECT id FROM model_call_trace_parts WHERE level = 0)"),
            last);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE tool_calls_json = '' AND trace_index = " +
                  std::to_string(last) + " AND instr(trace_json, 'call_last') > 0 "
                  "AND json_extract(request_parts_json, '$.responseToolCalls') IS NULL"),
            1);

  // The rows as a build before wrote them, each call's text in the response and in the calls' column,
  // read back the same, and keep their calls when their objects are pruned.
  const Json traces_rows = rows("SELECT storage_id, trace_json, request_parts_json FROM model_call_traces "
                                "ORDER BY trace_index");
  for (std::size_t i = 0; i < traces_rows.size(); ++i) {
    Json object = Json::parse(traces_rows[i][1].get<std::string>());
    object["response"]["toolCalls"] = read_back[i]["response"]["toolCalls"];
    Json parts = Json::parse(traces_rows[i][2].get<std::string>());
    parts.erase("responseToolCalls");
    exec("UPDATE model_call_traces SET trace_json = '" + object.dump() + "', request_parts_json = '" + parts.dump() +
         "', tool_calls_json = '" + read_back[i]["toolCalls"].dump() + "' WHERE storage_id = '" +
         traces_rows[i][0].get<std::string>() + "'");
  }
  ASSERT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE tool_calls_json = '' OR "
                  "request_parts_json LIKE '%responseToolCalls%'"),
            0);
  EXPECT_EQ(brain::load_turn_model_call_traces(db(), "T").dump(), read_back.dump());
  // Pruning every object, of either form, leaves each trace its calls.
  ASSERT_TRUE(brain::replace_turn_model_call_traces(db(), "U", &kept_traces, &sent).ok());
  ASSERT_TRUE(brain::keep_model_call_traces_within(db(), 0).ok());
  ASSERT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE body_pruned_at IS NULL"), 0);
  for (const std::string turn : {"T", "U"}) {
    const Json pruned = brain::load_turn_model_call_traces(db(), turn);
    ASSERT_EQ(pruned.size(), read_back.size()) << turn;
    for (std::size_t i = 0; i < pruned.size(); ++i)
      EXPECT_EQ(pruned[i]["toolCalls"].dump(), read_back[i]["toolCalls"].dump()) << turn << " " << i;
  }

  clear();
  ASSERT_TRUE(brain::replace_turn_model_call_traces(db(), "T", &built).ok());
  EXPECT_EQ(from_kept, stored());
  ASSERT_EQ(read_back.size(), built.size());
  for (std::size_t i = 0; i < built.size(); ++i) {
    EXPECT_EQ(read_back[i]["response"]["toolCalls"].dump(), built[i]["response"]["toolCalls"].dump()) << i;
    EXPECT_EQ(read_back[i]["toolCalls"].dump(), built[i]["response"]["toolCalls"].dump()) << i;
    EXPECT_EQ(read_back[i]["rawRequestBody"].dump(), built[i]["rawRequestBody"].dump()) << i;
  }
}

}  // namespace
}  // namespace quorvex
