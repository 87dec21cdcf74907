// A turn's requests as its traces keep them, stored: the rows and parts are byte for byte those of the same
// requests built as JSON objects, so writing the bodies from kept wire texts changes nothing that is stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/model_call_traces.h"
#include "brain/trace_request_sharing.h"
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
  void SetUp() override { add_thread_with_turns("th", {"T"}); }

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

}  // namespace
}  // namespace quorvex
