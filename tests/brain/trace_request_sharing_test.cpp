#include "brain/trace_request_sharing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/model_call_traces.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

Json shared_said(const std::string& role, const std::string& content) { return Json{{"role", role}, {"content", content}}; }

// A wake's trace whose request holds `messages`.
Json shared_wake(const Json& messages, int iteration) {
  return Json{{"iteration", iteration},
              {"rawRequestBody", {{"model", "m"}, {"stream", true}, {"messages", messages}}},
              {"response", {{"content", "r" + std::to_string(iteration)}}}};
}

// The lists of a turn as its wakes send them: growing, a seat that changes at the end, a message
// rewritten in the middle, a side call and a failure between them, a list that does not grow.
std::vector<Json> turn_traces() {
  Json base = Json::array({shared_said("system", "You code."), shared_said("user", "Fix it.")});
  std::vector<Json> traces;
  Json first = base;
  first.push_back(shared_said("system", "seat 1"));
  traces.push_back(shared_wake(first, 1));
  traces.push_back(Json{{"actor", "side"}, {"requestBody", {{"messages", Json::array({shared_said("user", "side")})}}}});
  Json second = base;
  second.push_back(shared_said("assistant", "call"));
  second.push_back(shared_said("tool", "result"));
  second.push_back(shared_said("system", "seat 2"));
  traces.push_back(shared_wake(second, 2));
  traces.push_back(Json{{"error", "stopped"}, {"response", {{"content", ""}}}});
  Json third = second;
  third[1] = shared_said("user", "Fix it, rewritten.");
  third.back() = shared_said("system", "seat 3");
  traces.push_back(shared_wake(third, 3));
  traces.push_back(shared_wake(third, 4));
  traces.push_back(shared_wake(Json::array(), 5));
  return traces;
}

std::string shared_text(const Json& value) { return to_json_text(value).value_or("(not text)"); }

class TraceRequestSharingTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { add_thread_with_turns("th", {"SHARED", "WHOLE"}); }

  Json stored(const std::string& turn, const std::vector<Json>& traces) {
    const Json list(traces);
    auto written = replace_turn_model_call_traces(db(), turn, &list);
    EXPECT_TRUE(written.ok()) << written.error();
    return load_turn_model_call_traces(db(), turn);
  }
};

TEST_F(TraceRequestSharingTest, OnlyTheLatestListStaysWholeWhileTheTurnRuns) {
  const std::vector<Json> sent = turn_traces();
  std::vector<Json> traces;
  // As the turn runs: a trace is added, then the next request shares the earlier lists.
  for (const Json& trace : sent) {
    traces.push_back(trace);
    share_turn_request_messages(traces);
  }
  std::vector<bool> whole;
  for (const Json& trace : traces) whole.push_back(whole_request_list(trace) != nullptr);
  EXPECT_EQ(whole, (std::vector<bool>{false, false, false, false, false, false, true}));
  // What the sharing traces keep: the count shared with the next list and their own rest.
  EXPECT_EQ(traces[0]["rawRequestBody"][kMessagesSharedWithNext], 2);
  EXPECT_EQ(traces[0]["rawRequestBody"][kMessagesAfterShared], Json::array({shared_said("system", "seat 1")}));
  EXPECT_EQ(traces[2]["rawRequestBody"][kMessagesSharedWithNext], 1);
  EXPECT_EQ(traces[2]["rawRequestBody"][kMessagesAfterShared].size(), 4u);
  EXPECT_EQ(traces[4]["rawRequestBody"][kMessagesSharedWithNext], 5);  // the same list again
  EXPECT_EQ(traces[4]["rawRequestBody"][kMessagesAfterShared], Json::array());
  EXPECT_EQ(traces[5]["rawRequestBody"][kMessagesSharedWithNext], 0);  // the next list is empty
  EXPECT_EQ(traces[5]["rawRequestBody"][kMessagesAfterShared].size(), 5u);
  EXPECT_EQ(traces[1], sent[1]);
  EXPECT_EQ(traces[3], sent[3]);
  // Sharing again changes nothing.
  const std::vector<Json> again = traces;
  share_turn_request_messages(traces);
  EXPECT_EQ(traces, again);
}

TEST_F(TraceRequestSharingTest, StoredSharingTracesReadBackAsSent) {
  const std::vector<Json> sent = turn_traces();
  std::vector<Json> traces;
  for (const Json& trace : sent) {
    traces.push_back(trace);
    share_turn_request_messages(traces);
  }
  const Json shared = stored("SHARED", traces);
  const Json whole = stored("WHOLE", sent);
  ASSERT_EQ(shared.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(shared_text(shared[i]), shared_text(whole[i])) << i;
    if (sent[i].contains("rawRequestBody")) {
      EXPECT_EQ(shared_text(shared[i]["rawRequestBody"]), shared_text(sent[i]["rawRequestBody"])) << i;
    }
  }
}

TEST_F(TraceRequestSharingTest, ASharingTraceWithoutItsNextIsStoredAsItIs) {
  std::vector<Json> traces = {shared_wake(Json::array({shared_said("user", "a")}), 1), shared_wake(Json::array({shared_said("user", "a")}), 2)};
  share_turn_request_messages(traces);
  const Json orphan = traces[0];
  const Json loaded = stored("SHARED", {orphan});
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]["rawRequestBody"][kMessagesSharedWithNext], 1);
  EXPECT_FALSE(loaded[0]["rawRequestBody"].contains("messages"));
}

// A sharing trace that cannot be made whole breaks the chain: the traces before it shared with its list,
// not with the next whole one, so they are stored as they are rather than rebuilt from the wrong list.
TEST_F(TraceRequestSharingTest, TracesBeforeOneThatCannotBeMadeWholeAreNotRebuiltFromALaterList) {
  const Json a = shared_said("user", "a");
  const Json b = shared_said("assistant", "b");
  std::vector<Json> traces;
  for (const Json& messages : {Json::array({a}), Json::array({a, b}), Json::array({a, b, a})}) {
    traces.push_back(shared_wake(messages, static_cast<int>(traces.size()) + 1));
    share_turn_request_messages(traces);
  }
  ASSERT_TRUE(shares_request_list(traces[0]));
  traces[1]["rawRequestBody"][kMessagesSharedWithNext] = 9;  // more than the last list holds
  const Json loaded = stored("SHARED", traces);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_TRUE(shares_request_list(loaded[0]));
  EXPECT_FALSE(loaded[0]["rawRequestBody"].contains("messages"));
  EXPECT_TRUE(shares_request_list(loaded[1]));
  EXPECT_EQ(loaded[2]["rawRequestBody"]["messages"], Json::array({a, b, a}));
}

}  // namespace
}  // namespace quorvex::brain
