// How a window turn meets its provider's failures through the test host: retried ones, final ones,
// the house-credits switch to the user's own key, stalls and dropped connections; and a settings
// that cannot make a request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::ReplyScript;
using testing::TurnEvents;

class ProviderFailures : public testing::HostTurnTest {
 protected:
  static std::size_t count(const std::vector<std::string>& kinds, const std::string& kind) {
    return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), kind));
  }
};

// A failure the turn retries, then a reply: the window sees one attempt per request, and every
// request of the turn (the transfer's own resend of one whose connection closed at once among them)
// carries the same body, byte for byte.
TEST_F(ProviderFailures, RetryableFailuresAreRetriedUntilAReply) {
  struct Case {
    const char* name;
    ReplyScript failure;
    bool own_attempt;  // false: the transfer may resend a request whose reused connection closed at once
  };
  const std::vector<Case> cases = {
      {"429", ReplyScript::http_error(429, R"({"error":{"message":"slow down"}})"), true},
      {"500", ReplyScript::http_error(500, R"({"error":{"message":"down"}})"), true},
      {"dropped connection", ReplyScript::dropped(), false},
      {"dropped mid-stream", ReplyScript().text("Half of it").drop(), true},
  };
  int chat = 0;
  for (const Case& c : cases) {
    const std::size_t before = provider_.chat_requests().size();
    provider_.enqueue(c.failure);
    provider_.enqueue(testing::text_reply("Recovered."));
    start("chat-r" + std::to_string(++chat), "Hello there.");
    TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "turn_complete") << c.name << " " << events.seal.dump();
    EXPECT_EQ(events.seal["assistantText"], "Recovered.") << c.name;
    if (c.own_attempt) {
      EXPECT_EQ(count(events.feed_kinds(), "attempt_start"), 2u) << c.name;
    }
    const std::vector<testing::ProviderRequest> requests = provider_.chat_requests();
    ASSERT_GE(requests.size(), before + 2) << c.name;
    ASSERT_TRUE(requests[before].body.is_object()) << c.name;
    for (std::size_t i = before + 1; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].http.body, requests[before].http.body) << c.name << ": request " << i - before;
    }
  }
}

TEST_F(ProviderFailures, ThreeRetryableFailuresFailTheTurnWithTheLast) {
  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript::http_error(500, R"({"error":{"message":"down )" + std::to_string(i) + R"("}})"));
  start("chat-f", "Hello there.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "failed");
  const std::string error = events.seal["error"];
  EXPECT_NE(error.find("down 2"), std::string::npos) << error;
  EXPECT_EQ(count(events.feed_kinds(), "attempt_start"), 3u);
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  // The failed turn is stored with its status and the trace of the failure.
  const Json thread = stored_thread("chat-f");
  ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
  EXPECT_NE(thread["turns"][0].dump().find("down 2"), std::string::npos);
}

TEST_F(ProviderFailures, FinalFailuresAreNotRetried) {
  struct Case {
    const char* name;
    ReplyScript failure;
    const char* error_part;
  };
  const std::vector<Case> cases = {
      {"404 model", ReplyScript::http_error(404, R"({"error":{"message":"No such model"}})"), "vantor.no_endpoints:"},
      {"401 key", ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"), "401"},
      {"402 without an own key", ReplyScript::house_credits_empty(), "vantor.credits_required:"},
  };
  int chat = 0;
  for (const Case& c : cases) {
    const std::size_t before = provider_.chat_requests().size();
    provider_.enqueue(c.failure);
    start("chat-x" + std::to_string(++chat), "Hello there.");
    TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "failed") << c.name;
    EXPECT_NE(events.seal.value("error", std::string()).find(c.error_part), std::string::npos)
        << c.name << " " << events.seal.dump();
    EXPECT_EQ(provider_.chat_requests().size() - before, 1u) << c.name;
  }
}

TEST_F(ProviderFailures, HouseCreditsSwitchToTheUsersOwnKeyOnce) {
  provider_.enqueue(ReplyScript::house_credits_empty());
  provider_.enqueue(testing::text_reply("On your own key."));
  Json request = start_request("chat-h", "Hello there.");
  request["request"]["llm"] = {{"provider", "openrouter"},
                               {"model", "local/coder"},
                               {"apiKey", "house-session"},
                               {"byokKey", " sk-own-key "},
                               {"endpoint", provider_.house_base_url()}};
  start(request);
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "On your own key.");
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path(), "/api/house/v1/chat/completions");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer house-session");
  EXPECT_EQ(requests[1].path(), "/api/v1/chat/completions");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer sk-own-key");
  // The same wake is sent again: one wake summary, wake 1.
  const std::vector<Json> summary = events.feed("wake_return");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["wakeIndex"], 1);
  // The settings the window hears name no key, before or after the switch.
  for (const Json& line : events.lines) {
    EXPECT_EQ(line.dump().find("sk-own-key"), std::string::npos);
    EXPECT_EQ(line.dump().find("house-session"), std::string::npos);
  }
}

TEST_F(ProviderFailures, StallsBeforeAndDuringTheStreamAreRetried) {
  stall_limit_ms_ = 300;
  provider_.enqueue(ReplyScript().stall_before_head());
  provider_.enqueue(ReplyScript().text("Thinking out").stall());
  provider_.enqueue(testing::text_reply("Finally."));
  start("chat-s", "Hello there.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "Finally.");
  EXPECT_EQ(count(events.feed_kinds(), "attempt_start"), 3u);
}

TEST_F(ProviderFailures, StalledOnEveryAttemptTheTurnFailsWithTheTimeOut) {
  stall_limit_ms_ = 200;
  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript().text("a").stall());
  start("chat-t", "Hello there.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "failed");
  EXPECT_NE(events.seal.value("error", std::string()).find("vantor.stream_idle_timeout:"), std::string::npos)
      << events.seal.dump();
}

// A provider that streams without end: the wake is stopped at the reply's limits (lowered here),
// the turn fails with the limit's text, and the request is not tried again.
TEST_F(ProviderFailures, AStreamWithoutEndFailsTheTurnAtTheTextLimit) {
  reply_limit_bytes_ = 4 << 10;
  provider_.enqueue(ReplyScript().endless({{"content", "more and more words, "}}));
  for (int i = 0; i < 2; ++i) provider_.enqueue(testing::text_reply("never asked for"));
  start("chat-e", "Hello there.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "failed");
  EXPECT_EQ(events.seal["error"], "The model's reply exceeded the limit of 4 KiB of text for one reply, so it was stopped.");
  EXPECT_EQ(turn_requests().size(), 1u);
  EXPECT_EQ(count(events.feed_kinds(), "attempt_start"), 1u);
}

TEST_F(ProviderFailures, AStreamWithoutEndFailsTheTurnAtTheTimeLimit) {
  reply_limit_ms_ = 400;
  provider_.enqueue(ReplyScript().endless({{"reasoning", "and so "}}, std::chrono::milliseconds(20)));
  for (int i = 0; i < 2; ++i) provider_.enqueue(testing::text_reply("never asked for"));
  start("chat-e", "Hello there.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "failed");
  EXPECT_EQ(events.seal["error"], "The model's reply exceeded the limit of 400 milliseconds for one reply, so it was stopped.");
  EXPECT_EQ(turn_requests().size(), 1u);
}

TEST_F(ProviderFailures, SettingsThatCannotMakeARequestFailTheTurnBeforeAnyRequest) {
  struct Case {
    const char* name;
    Json llm;
  };
  const std::vector<Case> cases = {
      {"blank model", {{"provider", "openrouter"}, {"apiKey", "k"}, {"model", " "}}},
      {"openai_compatible without an endpoint", {{"provider", "openai_compatible"}, {"apiKey", "k"}, {"model", "m"}}},
  };
  int chat = 0;
  for (const Case& c : cases) {
    Json request = start_request("chat-n" + std::to_string(++chat), "Hello there.");
    request["request"]["llm"] = c.llm;
    start(request);
    TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "failed") << c.name;
    EXPECT_EQ(events.seal["error"], "No runnable LLM provider for host chat turn.") << c.name;
    const std::vector<std::string> actions = events.notify_actions();
    EXPECT_EQ(actions.front(), "host_turn_context") << c.name;
  }
  EXPECT_TRUE(provider_.chat_requests().empty());
}

}  // namespace
}  // namespace quorvex::host_turn
