// Window turns through the headless test host against the scripted provider: the start command
// runs the whole turn, the window hears it as host-turn events up to one seal, and the thread
// keeps the turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::ReplyScript;
using testing::TurnEvents;

class WindowTurn : public testing::HostTurnTest {};

TEST_F(WindowTurn, APlainReplyClosesTheTurnAndIsStored) {
  provider_.enqueue(ReplyScript()
                        .reasoning("The user greets me.")
                        .text("Hello ")
                        .text("there.")
                        .finish("stop")
                        .usage({{"prompt_tokens", 100}, {"completion_tokens", 20}, {"total_tokens", 120}})
                        .done());
  const Json started = start("chat-1", "Say hello to me please.");
  EXPECT_EQ(started["status"], "started");
  const std::string turn_id = started["turnId"];
  TurnEvents events = until_seal();

  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "Hello there.");
  EXPECT_EQ(events.seal["reasoning"], "The user greets me.");
  EXPECT_EQ(events.seal["turnId"], turn_id);
  EXPECT_EQ(events.seal["chatId"], "chat-1");
  EXPECT_EQ(events.seal["assistantLiveId"], "assistant_" + turn_id);
  EXPECT_EQ(events.seal["aggregateUsage"]["total_tokens"], 120);
  EXPECT_EQ(events.seal["turnReceipt"]["mutationReceipts"], Json::array());
  EXPECT_EQ(events.seal["turnReceipt"]["stepBudgetExhausted"], false);

  const std::vector<std::string> actions = events.notify_actions();
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.front(), "host_turn_context");
  EXPECT_EQ(actions.back(), "seal_host_turn");
  const std::vector<std::string> kinds = events.feed_kinds();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "minted_request");
  EXPECT_EQ(events.feed("minted_request").front()["delta"]["providerWait"], true);
  const std::vector<Json> summary = events.feed("wake_return");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["delta"]["branch"], "text_only");
  EXPECT_EQ(summary[0]["delta"]["reasoningDetails"], nullptr);

  const Json thread = stored_thread("chat-1");
  ASSERT_TRUE(thread.is_object()) << thread.dump();
  std::string dumped = thread.dump();
  EXPECT_NE(dumped.find("Hello there."), std::string::npos) << dumped;
  EXPECT_NE(dumped.find("Say hello to me please."), std::string::npos) << dumped;

  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body["model"], "local/coder");
  EXPECT_EQ(requests[0].header("authorization"), std::string("Bearer ") + testing::kTurnKey);
  for (const Json& line : events.lines) EXPECT_EQ(line.dump().find(testing::kTurnKey), std::string::npos) << line.dump();
}

}  // namespace
}  // namespace quorvex::host_turn
