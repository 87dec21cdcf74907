// A host turn's request to its window: it waits for the window's readiness, registers itself as
// pending, sends the request event (and its gateway mirror), and ends with the reply settled under
// its id, with its time-out (which takes the pending entry out, so a late reply finds none), or, when
// awaited with a token, with the token, which wins over a reply that is there at the same time.

#include "agent/core/host_turn_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "testing/kept_windows.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::tools {
namespace {

using namespace std::chrono_literals;

class HostTurnRequestTest : public ::testing::Test {
 protected:
  HostTurnRequestTest() {
    kept_.open = {"main", "w2"};
    turn::set_host_turn_bus_mirror(dispatch_, [this](const std::string& action, const Json& body) {
      std::lock_guard<std::mutex> lock(mirror_mutex_);
      mirrored_.push_back(Json{{"action", action}, {"body", body}});
    });
  }

  HostTurnWindows to() { return HostTurnWindows{kept_, kept_, dispatch_}; }

  // Runs the request on the runtime; its outcome comes through the future.
  std::future<Result<Json>> start(Json payload, std::uint64_t timeout_ms, HostTurnReadyWait ready = {}) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    runtime_.spawn([this, promise, payload = std::move(payload), timeout_ms, ready]() -> runtime::Task<void> {
      promise->set_value(co_await emit_host_turn_request(to(), payload, "host_turn_ask", timeout_ms, ready));
    });
    return future;
  }

  // The same awaited together with the token: none when the token won.
  std::future<std::optional<Result<Json>>> start_or_cancel(Json payload, runtime::CancellationToken token) {
    auto promise = std::make_shared<std::promise<std::optional<Result<Json>>>>();
    auto future = promise->get_future();
    runtime_.spawn([this, promise, payload = std::move(payload), token]() -> runtime::Task<void> {
      auto request = emit_host_turn_request(to(), payload, "host_turn_file_edit_approval", 1'800'000);
      promise->set_value(co_await await_host_turn_request_or_cancel(std::move(request), token));
    });
    return future;
  }

  template <class T>
  static T outcome_of(std::future<T>& future) {
    EXPECT_EQ(future.wait_for(20s), std::future_status::ready) << "the request did not end";
    return future.get();
  }

  std::size_t pending_count() {
    auto pending = dispatch_.inner().pending.lock();
    return pending.ok() ? (*pending)->size() : 99;
  }

  std::vector<Json> mirrored() {
    std::lock_guard<std::mutex> lock(mirror_mutex_);
    return mirrored_;
  }

  testing::KeptWindows kept_;
  turn::HostTurnDispatch dispatch_{turn::new_host_turn_dispatch()};
  std::mutex mirror_mutex_;
  std::vector<Json> mirrored_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};  // last: its tasks end before the rest goes
};

TEST_F(HostTurnRequestTest, AReadyWindowGetsTheEventAndTheSettledReplyComesBackUnchanged) {
  registry::mark_host_turn_ready(dispatch_.routing(), "main", std::nullopt);
  const Json payload{{"windowLabel", " main "}, {"threadId", "chat-1"}, {"turnId", " turn-1 "}, {"q", 1}};
  for (const Json& reply : {Json(42), Json("text"), Json(nullptr), Json::array({1}), Json{{"ok", true}}}) {
    SCOPED_TRACE(reply.dump());
    auto pending = start(payload, 1'800'000);
    auto sent = kept_.wait_for_count(1);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->target, "main");
    EXPECT_EQ(sent->event, "vantor://host-turn-request");
    const std::string id = sent->payload["requestId"];
    EXPECT_EQ(sent->payload, (Json{{"requestId", id}, {"action", "host_turn_ask"}, {"body", payload},
                                   {"windowLabel", "main"}}));
    EXPECT_EQ(id.size(), 36u);
    {
      auto map = dispatch_.inner().pending.lock();
      ASSERT_TRUE(map.ok());
      ASSERT_TRUE((*map)->contains(id));
      EXPECT_EQ((*map)->at(id).thread_id, "chat-1");
      EXPECT_EQ((*map)->at(id).turn_id, "turn-1");
    }
    ASSERT_TRUE(settle_host_turn_reply(to(), id, reply).ok());
    Result<Json> got = outcome_of(pending);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, reply);
    EXPECT_EQ(pending_count(), 0u);
    const std::vector<Json> mirror = mirrored();  // the request went to the gateway too
    EXPECT_NE(std::find(mirror.begin(), mirror.end(), Json{{"action", "host_turn_request"}, {"body", sent->payload}}),
              mirror.end());
    kept_.forget_sent();
  }
}

TEST_F(HostTurnRequestTest, TheRequestWaitsForTheWindowToBecomeReady) {
  registry::bind_thread_window(dispatch_.routing(), "chat-1", "w2");
  auto pending = start(Json{{"windowLabel", "  "}, {"chatId", "chat-1"}}, 1'800'000);
  EXPECT_EQ(pending_count(), 0u);  // not before the window is ready
  EXPECT_EQ(kept_.sent_count(), 0u);
  registry::mark_host_turn_ready(dispatch_.routing(), "w2", std::string("/work/project"));
  auto sent = kept_.wait_for_count(1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->target, "w2");  // the blank label gave way to the chat's window
  ASSERT_TRUE(settle_host_turn_reply(to(), sent->payload["requestId"].get<std::string>(), Json("yes")).ok());
  Result<Json> got = outcome_of(pending);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(*got, "yes");
}

TEST_F(HostTurnRequestTest, AWindowThatNeverBecomesReadyFailsBeforeAnythingIsSent) {
  auto pending = start(Json{{"windowLabel", "main"}}, 1'800'000, HostTurnReadyWait{100ms, 10ms});
  Result<Json> got = outcome_of(pending);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Quorvex window `main` has no host-turn worker ready.");
  EXPECT_EQ(kept_.sent_count(), 0u);
  EXPECT_TRUE(mirrored().empty());
  EXPECT_EQ(pending_count(), 0u);
}

TEST_F(HostTurnRequestTest, ATimeOutTakesThePendingEntryOutAndALateReplyFindsNone) {
  registry::mark_host_turn_ready(dispatch_.routing(), "main", std::nullopt);
  auto pending = start(Json{{"windowLabel", "main"}}, 50);
  auto sent = kept_.wait_for_count(1);
  ASSERT_TRUE(sent);
  Result<Json> got = outcome_of(pending);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Host turn request timed out after 50ms (host_turn_ask).");
  EXPECT_EQ(pending_count(), 0u);
  const std::string id = sent->payload["requestId"];
  Status late = settle_host_turn_reply(to(), id, Json(true));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "No pending host turn request `" + id + "`.");
}

TEST_F(HostTurnRequestTest, FailuresBeforeTheWaitLeaveNothingPending) {
  registry::mark_host_turn_ready(dispatch_.routing(), "w9", std::nullopt);
  registry::mark_host_turn_ready(dispatch_.routing(), "main", std::nullopt);
  struct Case {
    const char* name;
    Json payload;
    bool failing;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no window named", Json{{"turnId", "t"}}, false,
       "Host turn request has no windowLabel / chatId / jobId owning window."},
      {"ready but not open", Json{{"windowLabel", "w9"}}, false,
       "Quorvex window `w9` is not available for host turn."},
      {"closed and no longer ready", Json{{"windowLabel", "w8"}}, false,
       "Quorvex window `w8` is not available for host turn."},
      {"the emit fails", Json{{"windowLabel", "main"}}, true,
       "Failed to emit host turn request: the window went away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kept_.set_failing(c.failing);
    // A readiness wait far longer than the test's: none of these waits for it.
    auto pending = start(c.payload, 1'800'000, HostTurnReadyWait{std::chrono::hours(1), 50ms});
    Result<Json> got = outcome_of(pending);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), c.error);
    EXPECT_EQ(pending_count(), 0u);
  }
  EXPECT_TRUE(mirrored().empty());
}

TEST_F(HostTurnRequestTest, TheChatKeyIsTheFirstPresentOneAndOnlyATextCounts) {
  registry::mark_host_turn_ready(dispatch_.routing(), "main", std::nullopt);
  const Json payload{{"windowLabel", "main"}, {"threadId", 7}, {"chatId", "chat-1"}, {"turn_id", "t2"}};
  auto pending = start(payload, 1'800'000);
  auto sent = kept_.wait_for_count(1);
  ASSERT_TRUE(sent);
  const std::string id = sent->payload["requestId"];
  {
    auto map = dispatch_.inner().pending.lock();
    ASSERT_TRUE(map.ok());
    ASSERT_TRUE((*map)->contains(id));
    EXPECT_EQ((*map)->at(id).thread_id, "");
    EXPECT_EQ((*map)->at(id).turn_id, "t2");
  }
  // The entry dropped without a reply closes the channel.
  ASSERT_TRUE(turn::take_pending_host_turn_request(dispatch_, id).ok());
  Result<Json> got = outcome_of(pending);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Host turn reply channel closed before reply.");
}

TEST_F(HostTurnRequestTest, TheTokenWinsAndTheDroppedRequestLeavesNothingPending) {
  registry::mark_host_turn_ready(dispatch_.routing(), "main", std::nullopt);
  {
    runtime::CancellationToken token;
    auto pending = start_or_cancel(Json{{"windowLabel", "main"}}, token);
    ASSERT_TRUE(kept_.wait_for_count(1));
    token.cancel();
    EXPECT_FALSE(outcome_of(pending).has_value());
    EXPECT_EQ(pending_count(), 0u);
  }
  {
    // A reply that is there when the token has fired counts for nothing.
    kept_.forget_sent();
    runtime::CancellationToken token;
    auto pending = start_or_cancel(Json{{"windowLabel", "main"}}, token);
    auto sent = kept_.wait_for_count(1);
    ASSERT_TRUE(sent);
    token.cancel();
    (void)settle_host_turn_reply(to(), sent->payload["requestId"].get<std::string>(), Json{{"approved", true}});
    EXPECT_FALSE(outcome_of(pending).has_value());
    EXPECT_EQ(pending_count(), 0u);
  }
  {
    // A token fired before the request starts: nothing is sent.
    kept_.forget_sent();
    runtime::CancellationToken token;
    token.cancel();
    auto pending = start_or_cancel(Json{{"windowLabel", "main"}}, token);
    EXPECT_FALSE(outcome_of(pending).has_value());
    EXPECT_EQ(kept_.sent_count(), 0u);
  }
}

}  // namespace
}  // namespace quorvex::tools
