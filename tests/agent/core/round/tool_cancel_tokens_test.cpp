#include "agent/core/round/tool_cancel_tokens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(ToolCancelTokens, KeyIsTrimmedThreadColonTrimmedCall) {
  EXPECT_EQ(tool_cancel_key(" thread-1 ", "\tcall-9\n"), "thread-1:call-9");
  EXPECT_EQ(tool_cancel_key("", ""), ":");
}

TEST(ToolCancelTokens, PaddedIdsAreFiledTrimmedAndCancelOnce) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  auto guard = table.register_token("thread-1 ", " call-1", token);
  EXPECT_EQ(guard.thread_id(), "thread-1");
  EXPECT_EQ(guard.call_id(), "call-1");
  EXPECT_EQ(table.size(), 1u);

  EXPECT_TRUE(table.cancel("thread-1", "call-1"));
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.cancel("thread-1", "call-1"));
}

TEST(ToolCancelTokens, UnknownKeysAnswerFalseAndTouchNothing) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  auto guard = table.register_token("thread-1", "call-1", token);
  EXPECT_FALSE(table.cancel("thread-1", "call-2"));
  EXPECT_FALSE(table.cancel("Thread-1", "call-1"));  // case matters
  EXPECT_FALSE(table.cancel("", ""));
  EXPECT_FALSE(token.is_cancelled());
  EXPECT_EQ(table.size(), 1u);
}

TEST(ToolCancelTokens, BlankIdsAreNotFiled) {
  ToolCancelTokens table;
  struct Case {
    const char* thread_id;
    const char* call_id;
  };
  for (const Case& c :
       {Case{"  ", "call-1"}, Case{"thread-1", "\u00a0"}, Case{"", ""}, Case{"thread-1", ""}}) {
    runtime::CancellationToken token;
    auto guard = table.register_token(c.thread_id, c.call_id, token);
    EXPECT_EQ(table.size(), 0u) << c.thread_id << "|" << c.call_id;
    EXPECT_FALSE(table.cancel(c.thread_id, c.call_id));
    EXPECT_FALSE(token.is_cancelled());
  }
}

TEST(ToolCancelTokens, ReleasingTheGuardRemovesWithoutCancellingAndLeavesOthers) {
  ToolCancelTokens table;
  runtime::CancellationToken finished;
  runtime::CancellationToken running;
  auto running_guard = table.register_token("thread-1", "call-2", running);
  {
    auto guard = table.register_token("thread-1", "call-1", finished);
    EXPECT_EQ(table.size(), 2u);
  }
  EXPECT_EQ(table.size(), 1u);
  EXPECT_FALSE(finished.is_cancelled());
  EXPECT_FALSE(table.cancel("thread-1", "call-1"));  // the call already ended
  EXPECT_TRUE(table.cancel("thread-1", "call-2"));
  EXPECT_TRUE(running.is_cancelled());
}

TEST(ToolCancelTokens, AMovedGuardReleasesOnce) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  auto first = table.register_token("thread-1", "call-1", token);
  ToolCancelGuard moved = std::move(first);
  EXPECT_EQ(table.size(), 1u);
  {
    ToolCancelGuard other = table.register_token("thread-1", "call-9", runtime::CancellationToken());
    other = std::move(moved);  // releases call-9, takes over call-1
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(other.call_id(), "call-1");
  }
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(token.is_cancelled());
}

TEST(ToolCancelTokens, ASecondRegistrationReplacesTheFirstAndOnlyItsOwnGuardReleasesIt) {
  ToolCancelTokens table;
  runtime::CancellationToken first;
  runtime::CancellationToken second;
  std::optional<ToolCancelGuard> first_guard(table.register_token("thread-1", "call-1", first));
  std::optional<ToolCancelGuard> second_guard(table.register_token("thread-1", " call-1", second));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_FALSE(first.is_cancelled());

  first_guard.reset();  // the first call ends: the second one's entry stays
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.cancel("thread-1", "call-1"));
  EXPECT_TRUE(second.is_cancelled());
  EXPECT_FALSE(first.is_cancelled());

  // Registered again after that cancel: the old guards touch neither the new entry nor each other's.
  runtime::CancellationToken third;
  auto third_guard = table.register_token("thread-1", "call-1", third);
  second_guard.reset();
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.cancel("thread-1", "call-1"));
  EXPECT_TRUE(third.is_cancelled());
}

TEST(ToolCancelTokens, TheLastGuardOfAKeyReleasesItsEntry) {
  ToolCancelTokens table;
  runtime::CancellationToken first;
  runtime::CancellationToken second;
  auto first_guard = table.register_token("thread-1", "call-1", first);
  {
    ToolCancelGuard second_guard = table.register_token("thread-1", "call-1", second);
    ToolCancelGuard moved = std::move(second_guard);  // the registration travels with the guard
  }
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.cancel("thread-1", "call-1"));
  EXPECT_FALSE(first.is_cancelled());
  EXPECT_FALSE(second.is_cancelled());
}

TEST(ToolCancelTokens, CancellingTheTurnStopsARegisteredCallThatStaysFiled) {
  ToolCancelTokens table;
  runtime::CancellationToken turn;
  runtime::CancellationToken call = turn.child();
  auto guard = table.register_token("thread-1", "call-1", call);
  turn.cancel();
  EXPECT_TRUE(call.is_cancelled());
  EXPECT_EQ(table.size(), 1u);  // until the call ends and drops its guard
}

TEST(ToolCancelTokens, CancellingOneCallLeavesItsTurnAndSiblingsRunning) {
  ToolCancelTokens table;
  runtime::CancellationToken turn;
  runtime::CancellationToken one = turn.child();
  runtime::CancellationToken two = turn.child();
  auto guard_one = table.register_token("thread-1", "call-1", one);
  auto guard_two = table.register_token("thread-1", "call-2", two);
  EXPECT_TRUE(table.cancel("thread-1", "call-1"));
  EXPECT_TRUE(one.is_cancelled());
  EXPECT_FALSE(two.is_cancelled());
  EXPECT_FALSE(turn.is_cancelled());
}

TEST(ToolCancelTokens, CancellationRunsOutsideTheLock) {
  // A cancellation callback that uses the table again must not deadlock.
  ToolCancelTokens table;
  runtime::CancellationToken token;
  std::optional<ToolCancelGuard> reentered;
  auto registration = token.on_cancel(
      [&] { reentered.emplace(table.register_token("thread-1", "call-2", runtime::CancellationToken())); });
  auto guard = table.register_token("thread-1", "call-1", token);
  EXPECT_TRUE(table.cancel("thread-1", "call-1"));
  ASSERT_TRUE(reentered.has_value());
  EXPECT_EQ(table.size(), 1u);
}

TEST(ToolCancelTokens, OnlyOneOfManyConcurrentCancelsWins) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  auto guard = table.register_token("thread-1", "call-1", token);
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] { wins += table.cancel("thread-1", "call-1") ? 1 : 0; });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wins.load(), 1);
  EXPECT_TRUE(token.is_cancelled());
}

TEST(ToolCancelTokens, TheProcessTableIsShared) {
  runtime::CancellationToken token;
  auto guard = register_tool_cancel_token("tct-thread", "tct-call", token);
  EXPECT_EQ(&tool_cancel_tokens(), &tool_cancel_tokens());
  EXPECT_TRUE(cancel_registered_tool_call(" tct-thread", "tct-call "));
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_FALSE(cancel_registered_tool_call("tct-thread", "tct-call"));
}

}  // namespace
}  // namespace quorvex::tools
