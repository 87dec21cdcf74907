#include "commands/tool_cancel_tokens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorvex::commands {
namespace {

TEST(ToolCancelTokens, KeyIsTrimmedThreadColonTrimmedCall) {
  EXPECT_EQ(tool_cancel_key(" thread-1 ", "\tcall-9\n"), "thread-1:call-9");
  EXPECT_EQ(tool_cancel_key("", ""), ":");
}

TEST(ToolCancelTokens, CancelsARegisteredCallOnce) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  table.register_token("thread-1", "call-1", token);
  EXPECT_EQ(table.size(), 1u);

  EXPECT_TRUE(table.cancel("  thread-1 ", "call-1 "));  // blanks around the ids
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.cancel("thread-1", "call-1"));
}

TEST(ToolCancelTokens, UnknownKeysAnswerFalseAndTouchNothing) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  table.register_token("thread-1", "call-1", token);
  EXPECT_FALSE(table.cancel("thread-1", "call-2"));
  EXPECT_FALSE(table.cancel("Thread-1", "call-1"));  // case matters
  EXPECT_FALSE(table.cancel("", ""));
  EXPECT_FALSE(token.is_cancelled());
  EXPECT_EQ(table.size(), 1u);
}

TEST(ToolCancelTokens, BlankIdsAreNotFiled) {
  ToolCancelTokens table;
  table.register_token("  ", "call-1", runtime::CancellationToken());
  table.register_token("thread-1", "\u00a0", runtime::CancellationToken());
  table.register_token("", "", runtime::CancellationToken());
  EXPECT_EQ(table.size(), 0u);
}

TEST(ToolCancelTokens, UnregisterRemovesWithoutCancelling) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  table.register_token("thread-1", "call-1", token);
  table.unregister_token(" thread-1", "call-1 ");
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(token.is_cancelled());
  EXPECT_FALSE(table.cancel("thread-1", "call-1"));  // the call already ended
  table.unregister_token("thread-1", "call-1");      // nothing left: no-op
}

TEST(ToolCancelTokens, ASecondRegistrationReplacesTheFirst) {
  ToolCancelTokens table;
  runtime::CancellationToken first;
  runtime::CancellationToken second;
  table.register_token("thread-1", "call-1", first);
  table.register_token("thread-1", " call-1", second);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.cancel("thread-1", "call-1"));
  EXPECT_FALSE(first.is_cancelled());
  EXPECT_TRUE(second.is_cancelled());
}

TEST(ToolCancelTokens, CancellationRunsOutsideTheLock) {
  // A cancellation callback that uses the table again must not deadlock.
  ToolCancelTokens table;
  runtime::CancellationToken token;
  bool reentered = false;
  auto registration = token.on_cancel([&] {
    table.register_token("thread-1", "call-2", runtime::CancellationToken());
    reentered = true;
  });
  table.register_token("thread-1", "call-1", token);
  EXPECT_TRUE(table.cancel("thread-1", "call-1"));
  EXPECT_TRUE(reentered);
  EXPECT_EQ(table.size(), 1u);
}

TEST(ToolCancelTokens, OnlyOneOfManyConcurrentCancelsWins) {
  ToolCancelTokens table;
  runtime::CancellationToken token;
  table.register_token("thread-1", "call-1", token);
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
  register_tool_cancel_token("tct-thread", "tct-call", token);
  EXPECT_EQ(&tool_cancel_tokens(), &tool_cancel_tokens());
  EXPECT_TRUE(cancel_tool_call(" tct-thread", "tct-call "));
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_FALSE(cancel_tool_call("tct-thread", "tct-call"));
}

}  // namespace
}  // namespace quorvex::commands
