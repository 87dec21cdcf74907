#include "brain/trace_store_bound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "brain/model_call_traces.h"
#include "brain/thread_create.h"
#include "brain/thread_delete.h"
#include "brain/thread_load.h"
#include "brain/thread_truncate.h"
#include "brain/thread_writer.h"
#include "brain/trace_request_parts.h"
#include "brain/turn_upsert.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

constexpr const char* kCountedBytes =
    "SELECT COALESCE((SELECT SUM(length(CAST(trace_json AS BLOB)) + "
    "COALESCE(length(CAST(request_parts_json AS BLOB)), 0)) FROM model_call_traces), 0) + "
    "COALESCE((SELECT SUM(length(CAST(body AS BLOB))) FROM model_call_trace_parts), 0)";

Json chat_message(const std::string& role, const std::string& content) {
  return Json{{"role", role}, {"content", content}};
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

class TraceStoreBoundTest : public quorvex::testing::BrainStoreTest {
 protected:
  // `turns` turns of thread `thread`, each with a wake whose request holds the conversation so
  // far (a tool result of about 2,000 bytes per turn), started a minute apart from `first_minute`.
  void write_chat(const std::string& thread, int turns, int first_minute = 0) {
    Json conversation = Json::array({chat_message("system", "You code in " + thread + ".")});
    for (int turn = 0; turn < turns; ++turn) {
      conversation.push_back(chat_message("user", thread + " question " + std::to_string(turn)));
      conversation.push_back(
          Json{{"role", "tool"}, {"content", thread + ": " + std::string(2000, 'a' + turn % 26)}});
      Json trace = Json{{"iteration", 1},
                        {"messageCount", conversation.size()},
                        {"response", {{"model", "m"}, {"usage", {{"prompt_tokens", 10 + turn}}}}},
                        {"rawRequestBody", {{"model", "m"}, {"messages", conversation}}}};
      const std::string id = thread + "-" + std::to_string(turn);
      Json record = Json{{"id", id},
                         {"startedAt", "2026-01-01T10:" + two_digits(first_minute + turn) + ":00Z"},
                         {"modelCallTraces", Json::array({trace})}};
      auto upserted = upsert_brain_turn(store(), thread, record);
      ASSERT_TRUE(upserted.ok()) << upserted.error();
    }
  }

  std::int64_t bytes() {
    auto counted = model_call_trace_bytes(db());
    EXPECT_TRUE(counted.ok()) << counted.error();
    return counted.ok() ? *counted : -1;
  }

  void expect_counter_exact(const std::string& after) { EXPECT_EQ(bytes(), count(kCountedBytes)) << after; }
};

TEST_F(TraceStoreBoundTest, PruningDropsTheOldestBodiesAndKeepsTheirColumns) {
  write_chat("a", 20, 0);
  write_chat("b", 20, 20);
  const std::int64_t full = bytes();
  ASSERT_EQ(full, count(kCountedBytes));
  const Json columns_before = rows(
      "SELECT storage_id, iteration, model, prompt_tokens, message_count FROM model_call_traces ORDER BY storage_id");
  const Json newest = load_turn_model_call_traces(db(), "b-19");

  // A chat's newest trace holds every part of its conversation, so the cap is met once chat a's
  // traces are all pruned: a little over half of what is stored.
  const std::int64_t cap = full * 3 / 4;
  ASSERT_TRUE(keep_model_call_traces_within(db(), cap).ok());
  EXPECT_LE(bytes(), cap - cap / 4);
  EXPECT_EQ(bytes(), count(kCountedBytes));

  // Chat a's turns came first, so its bodies went first; the newest trace is whole.
  const std::int64_t pruned = count("SELECT COUNT(*) FROM model_call_traces WHERE body_pruned_at IS NOT NULL");
  EXPECT_GT(pruned, 0);
  EXPECT_LT(pruned, 40);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE body_pruned_at IS NOT NULL "
                  "AND (trace_json <> '{}' OR request_parts_json IS NOT NULL)"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces AS t JOIN turns ON turns.id = t.turn_id "
                  "WHERE t.body_pruned_at IS NULL AND turns.started_at < (SELECT MAX(u.started_at) FROM "
                  "model_call_traces AS p JOIN turns AS u ON u.id = p.turn_id WHERE p.body_pruned_at IS NOT NULL)"),
            0);
  EXPECT_EQ(rows("SELECT storage_id, iteration, model, prompt_tokens, message_count FROM model_call_traces "
                 "ORDER BY storage_id"),
            columns_before);
  EXPECT_EQ(load_turn_model_call_traces(db(), "b-19"), newest);
  const Json oldest = load_turn_model_call_traces(db(), "a-0");
  ASSERT_EQ(oldest.size(), 1u);
  EXPECT_FALSE(oldest[0].contains("rawRequestBody"));
  EXPECT_TRUE(oldest[0]["bodyPrunedAt"].is_string());
  EXPECT_EQ(oldest[0]["usage"]["prompt_tokens"], 10);

  // The parts left are those the whole traces hold.
  const std::int64_t parts = count("SELECT COUNT(*) FROM model_call_trace_parts");
  ASSERT_TRUE(delete_unreferenced_trace_parts(db()).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_trace_parts"), parts);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_trace_parts WHERE body LIKE '%a question 0\"%'"), 0);
}

TEST_F(TraceStoreBoundTest, UnderTheCapNothingIsPrunedAndBelowAnyTraceEverythingIs) {
  write_chat("a", 5);
  const std::int64_t full = bytes();
  ASSERT_TRUE(keep_model_call_traces_within(db(), full).ok());
  EXPECT_EQ(bytes(), full);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE body_pruned_at IS NOT NULL"), 0);

  ASSERT_TRUE(keep_model_call_traces_within(db(), 1).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE body_pruned_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_trace_parts"), 0);
  EXPECT_EQ(bytes(), 5 * 2);  // five '{}'
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces"), 5);
}

TEST_F(TraceStoreBoundTest, TheCounterFollowsEveryWayTracesComeAndGo) {
  write_chat("a", 4);
  expect_counter_exact("upserts");
  write_chat("a", 2);  // the same turns again, replaced in place
  expect_counter_exact("upserts again");

  auto thread = load_thread_with_turns(db(), "a");
  ASSERT_TRUE(thread.ok() && thread->has_value());
  ASSERT_TRUE(write_thread_row(db(), **thread).ok());  // turns rewritten with their kept traces
  expect_counter_exact("thread rewritten");

  auto fork = create_thread(store(), records::stored::CreateThreadArgs{"/work", std::nullopt, std::nullopt}, **thread);
  ASSERT_TRUE(fork.ok()) << fork.error();
  expect_counter_exact("forked");
  const Json& fork_turns = (*fork)["turns"];
  ASSERT_EQ(fork_turns.size(), 4u);
  EXPECT_EQ(load_turn_model_call_traces(db(), fork_turns[3]["id"].get<std::string>()),
            load_turn_model_call_traces(db(), "a-3"));

  Json kept = Json::array({(**thread)["turns"][0], (**thread)["turns"][1]});
  auto truncated = truncate_thread(store(), records::stored::TruncateThreadArgs{"a", {kept[0], kept[1]}});
  ASSERT_TRUE(truncated.ok()) << truncated.error();
  expect_counter_exact("truncated");
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE turn_id LIKE 'a-%'"), 2);

  auto deleted = delete_brain_threads(store(), {"a", (*fork)["id"].get<std::string>()}, std::nullopt, "", "", {});
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  expect_counter_exact("deleted");
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces"), 0);
}

TEST_F(TraceStoreBoundTest, AWriteThatFindsNoCounterLeavesTheCountOfTheStoreAfterIt) {
  struct Case {
    const char* name;
    int earlier_turns;  // of another chat, written before the counter is taken away
    int turns;          // then written without a counter
    int again;          // and then written again over the first of them
  };
  const Case cases[] = {
      {"a fresh store", 0, 3, 0},
      {"older traces, no counter", 4, 2, 0},
      {"a turn written again over its own traces", 0, 3, 2},
      {"older traces, a turn written again", 2, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM model_call_traces; DELETE FROM model_call_trace_parts; DELETE FROM turns;");
    if (c.earlier_turns > 0) write_chat("older", c.earlier_turns);
    exec("DELETE FROM meta WHERE key = 'modelCallTraceBytes'");
    write_chat("b", c.turns, 20);
    if (c.again > 0) {
      exec("DELETE FROM meta WHERE key = 'modelCallTraceBytes'");
      write_chat("b", c.again, 20);
    }
    // The row as a count taken after the write records it: its text, the store's bytes.
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key = 'modelCallTraceBytes' AND typeof(value_json) = 'text' "
                    "AND CAST(value_json AS INTEGER) = (" + std::string(kCountedBytes) + ")"),
              1);
    write_chat("b", c.turns + 1, 20);  // the triggers follow on from it
    expect_counter_exact("a later write");
  }
}

TEST_F(TraceStoreBoundTest, AStoreOfWholeTracesIsCountedOnceAndPrunedLikeAnother) {
  write_chat("a", 6);
  // As an older writer left it: whole objects, no parts, no counter.
  exec("UPDATE model_call_traces SET trace_json = '{\"rawRequestBody\":{\"messages\":[\"" + std::string(5000, 'x') +
       "\"]}}', request_parts_json = NULL; DELETE FROM model_call_trace_parts; "
       "DELETE FROM meta WHERE key = 'modelCallTraceBytes'");
  EXPECT_EQ(bytes(), count(kCountedBytes));
  EXPECT_GT(bytes(), 6 * 5000);
  ASSERT_TRUE(keep_model_call_traces_within(db(), 4 * 5000).ok());
  EXPECT_LE(bytes(), 3 * 5000);
  const std::int64_t whole = count("SELECT COUNT(*) FROM model_call_traces WHERE body_pruned_at IS NULL");
  EXPECT_GE(whole, 1);
  EXPECT_LE(whole, 3);
  EXPECT_EQ(bytes(), count(kCountedBytes));
}

}  // namespace
}  // namespace quorvex::brain
