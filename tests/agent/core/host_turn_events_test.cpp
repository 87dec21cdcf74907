#include "agent/core/host_turn_events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/kept_windows.h"

namespace quorvex::tools {
namespace {

class HostTurnEventsTest : public ::testing::Test {
 protected:
  HostTurnEventsTest() {
    kept.open = {"main", "w2"};
    turn::set_host_turn_bus_mirror(dispatch, [this](const std::string& action, const Json& body) {
      mirrored.push_back(Json{{"action", action}, {"body", body}});
    });
  }
  HostTurnWindows to() { return HostTurnWindows{kept, kept, dispatch}; }

  testing::KeptWindows kept;
  turn::HostTurnDispatch dispatch{turn::new_host_turn_dispatch()};
  std::vector<Json> mirrored;
};

TEST_F(HostTurnEventsTest, ResolvesThePayloadsWindow) {
  registry::bind_thread_window(dispatch.routing(), " chat-1 ", " main ");
  registry::bind_job_window(dispatch.routing(), "job-1", "w2");
  struct Case {
    const char* name;
    Json payload;
    std::string expected;  // the label, or the error text
    bool ok;
  };
  const std::vector<Case> cases = {
      {"label wins", Json{{"windowLabel", " w9 "}, {"threadId", "chat-1"}}, "w9", true},
      {"snake label only when camel is absent",
       Json{{"windowLabel", 3}, {"window_label", "w9"}, {"jobId", "job-1"}}, "w2", true},
      {"blank label falls to the chat", Json{{"windowLabel", "  "}, {"threadId", "chat-1"}}, "main", true},
      {"blank threadId hides a bound chatId", Json{{"threadId", " "}, {"chatId", "chat-1"}},
       "Host turn request has no windowLabel / chatId / jobId owning window.", false},
      {"blank threadId, bound job", Json{{"threadId", ""}, {"chatId", "chat-1"}, {"job_id", "job-1"}}, "w2",
       true},
      {"unbound chat is named before the job", Json{{"chat_id", " c9 "}, {"jobId", "j9"}},
       "No Quorvex window is bound to chat `c9`.", false},
      {"unbound job", Json{{"jobId", "j9"}}, "No Quorvex window is bound to Roduzazed job `j9`.", false},
      {"not an object", Json::array({1}),
       "Host turn request has no windowLabel / chatId / jobId owning window.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = registry::resolve_payload_window(dispatch.routing(), c.payload);
    ASSERT_EQ(label.ok(), c.ok);
    EXPECT_EQ(c.ok ? *label : label.error(), c.expected);
  }
}

TEST_F(HostTurnEventsTest, ReadyWindowsAndBindings) {
  registry::mark_host_turn_ready(dispatch.routing(), "main", std::string("   "));
  EXPECT_EQ(registry::host_turn_ready_root(dispatch.routing(), "main"), std::string(registry::kNoWorkspaceMarker));
  registry::mark_host_turn_ready(dispatch.routing(), " main ", std::string(" /w "));
  EXPECT_EQ(registry::host_turn_ready_root(dispatch.routing(), "main"), "/w");
  registry::set_host_turn_ready(dispatch.routing(), "main", std::string(" "));
  EXPECT_FALSE(registry::is_host_turn_ready(dispatch.routing(), "main"));
  registry::set_host_turn_ready(dispatch.routing(), " ", std::string("/w"));
  EXPECT_FALSE(registry::is_host_turn_ready(dispatch.routing(), ""));

  registry::bind_thread_window(dispatch.routing(), "c", "main");
  registry::bind_thread_window(dispatch.routing(), "c", "w2");
  EXPECT_EQ(registry::lookup_thread_window(dispatch.routing(), " c "), "w2");
  registry::unbind_thread_window(dispatch.routing(), "c ");
  EXPECT_FALSE(registry::lookup_thread_window(dispatch.routing(), "c"));
  registry::bind_job_window(dispatch.routing(), "j", " ");
  EXPECT_FALSE(registry::lookup_job_window(dispatch.routing(), "j"));
}

TEST_F(HostTurnEventsTest, FeedAndNotifyGoToTheOpenWindowAndTheMirror) {
  registry::bind_thread_window(dispatch.routing(), "chat-1", "main");
  registry::bind_thread_window(dispatch.routing(), "chat-closed", "gone");
  emit_host_turn_feed(to(),
                      Json{{"threadId", "chat-1"}, {"windowLabel", " "}, {"delta", {{"kind", "text"}}}});
  emit_host_turn_notify(to(), "seal_host_turn", Json{{"chatId", "chat-closed"}, {"x", 1}});
  emit_host_turn_feed(to(), Json{{"threadId", "nobody"}});  // unresolved: dropped, not mirrored

  ASSERT_EQ(kept.sent_count(), 1u);
  EXPECT_EQ(kept.sent()[0].target, "main");
  EXPECT_EQ(kept.sent()[0].event, "vantor://host-turn-feed");
  EXPECT_EQ(kept.sent()[0].payload["windowLabel"], "main");
  ASSERT_EQ(mirrored.size(), 2u);
  EXPECT_EQ(mirrored[0], (Json{{"action", "project_host_feed"}, {"body", kept.sent()[0].payload}}));
  // The closed window gets nothing; the mirror carries the body without the window.
  EXPECT_EQ(mirrored[1],
            (Json{{"action", "seal_host_turn"}, {"body", {{"chatId", "chat-closed"}, {"x", 1}}}}));
}

TEST_F(HostTurnEventsTest, PreparationNoticesGoAsNotifiesOnlyWithWindowsToReach) {
  registry::bind_thread_window(dispatch.routing(), "chat-1", "w2");
  emit_prep_activity(nullptr, Json{{"chatId", "chat-1"}, {"step", "index"}});
  EXPECT_TRUE((kept.sent_count() == 0));
  const HostTurnWindows windows = to();
  emit_prep_activity(&windows, Json{{"chatId", "chat-1"}, {"step", "index"}});
  ASSERT_EQ(kept.sent_count(), 1u);
  EXPECT_EQ(kept.sent()[0].target, "w2");
  EXPECT_EQ(kept.sent()[0].event, "vantor://host-turn-notify");
  EXPECT_EQ(kept.sent()[0].payload, (Json{{"action", "prep_activity"},
                                        {"body", {{"chatId", "chat-1"}, {"step", "index"}}},
                                        {"windowLabel", "w2"}}));
}

TEST_F(HostTurnEventsTest, KillsOfOneChatAndOfJobs) {
  registry::bind_thread_window(dispatch.routing(), "chat-1", "main");
  registry::bind_thread_window(dispatch.routing(), "chat-closed", "gone");
  emit_host_turn_kill(to(), " chat-1 ", std::string(" t1 "));
  emit_host_turn_kill(to(), "chat-1", std::string("  "));
  emit_host_turn_kill(to(), "chat-closed", std::nullopt);
  emit_host_turn_kill(to(), "unbound", std::string("t"));
  ASSERT_EQ(kept.sent_count(), 2u);
  EXPECT_EQ(kept.sent()[0].payload,
            (Json{{"chatIds", {"chat-1"}}, {"threadIds", {"chat-1"}}, {"turnId", "t1"}, {"turn_id", "t1"}}));
  EXPECT_EQ(kept.sent()[1].payload, (Json{{"chatIds", {"chat-1"}}, {"threadIds", {"chat-1"}}}));
  ASSERT_EQ(mirrored.size(), 3u);  // the closed window's kill is still mirrored, the unbound chat's is not
  EXPECT_EQ(mirrored[2]["action"], "host_turn_kill");
  EXPECT_EQ(mirrored[2]["body"]["chatIds"], Json::array({"chat-closed"}));

  kept.forget_sent();
  mirrored.clear();
  registry::bind_job_window(dispatch.routing(), "j1", "w2");
  registry::bind_job_window(dispatch.routing(), "j2", "w2");
  const std::vector<records::JobKillTarget> targets = {{"j1", std::nullopt, "vantor_host", records::kJobKillCancel}};
  emit_host_turn_kill_for_jobs(to(), {"j1", "j2", "j3"}, targets);
  ASSERT_EQ(kept.sent_count(), 1u);
  EXPECT_EQ(kept.sent()[0].target, "w2");
  EXPECT_EQ(kept.sent()[0].payload,
            (Json{{"jobIds", {"j1", "j2", "j3"}},
                  {"targets", Json::array({Json{{"jobId", "j1"}, {"threadId", nullptr}, {"runOwner", "vantor_host"},
                                                {"reason", "cancel"}}})}}));
  emit_job_window_event(to(), "j1", "vantor://roduzazed-feed", Json{{"jobId", "j1"}});
  ASSERT_EQ(kept.sent_count(), 2u);
  EXPECT_EQ(kept.sent()[1].payload, (Json{{"jobId", "j1"}, {"windowLabel", "w2"}}));
  EXPECT_TRUE(mirrored.empty());
}

TEST_F(HostTurnEventsTest, SettlingHandsTheReplyOverOnce) {
  registry::bind_thread_window(dispatch.routing(), "chat-1", "main");
  auto opened = turn::open_pending_host_turn_request(dispatch, " chat-1 ", " turn-1 ");
  ASSERT_TRUE(opened.ok());
  auto& [request_id, receiver] = *opened;

  const Json answer{{"answer", {1, 2}}, {"note", nullptr}};
  std::thread settler(
      [&] { EXPECT_TRUE(settle_host_turn_reply(to(), "  " + request_id + " ", answer).ok()); });
  runtime::Runtime runtime;
  auto got = runtime::testing::run_task<Result<Json>>(runtime, [&receiver] { return receiver.receive(); });
  settler.join();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, answer);

  const Json body{{"requestId", request_id}, {"threadId", "chat-1"}, {"turnId", "turn-1"}};
  ASSERT_EQ(kept.sent_count(), 1u);
  EXPECT_EQ(kept.sent()[0].payload,
            (Json{{"action", "host_turn_gate_settled"}, {"body", body}, {"windowLabel", "main"}}));
  EXPECT_EQ(mirrored, (std::vector<Json>{Json{{"action", "host_turn_gate_settled"}, {"body", body}}}));

  auto again = settle_host_turn_reply(to(), request_id, Json());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "No pending host turn request `" + request_id + "`.");
  EXPECT_EQ(settle_host_turn_reply(to(), "  ", Json()).error(), "requestId is required.");
}

TEST_F(HostTurnEventsTest, SettlingAfterTheTurnStoppedWaitingStillSucceeds) {
  std::string request_id;
  {
    auto opened = turn::open_pending_host_turn_request(dispatch, "unbound-chat", "t");
    ASSERT_TRUE(opened.ok());
    request_id = opened->first;
  }  // the receiver is gone
  EXPECT_TRUE(settle_host_turn_reply(to(), request_id, Json(true)).ok());
  EXPECT_TRUE((kept.sent_count() == 0));  // the chat has no window
  EXPECT_EQ(mirrored.size(), 1u);

  // A request dropped unanswered closes the channel for its waiter.
  auto opened = turn::open_pending_host_turn_request(dispatch, "c", "t");
  ASSERT_TRUE(opened.ok());
  ASSERT_TRUE(turn::take_pending_host_turn_request(dispatch, opened->first).ok());
  runtime::Runtime runtime;
  auto closed = runtime::testing::run_task<Result<Json>>(runtime, [&opened] { return opened->second.receive(); });
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error(), "Host turn reply channel closed before reply.");
}

TEST_F(HostTurnEventsTest, TheFeedEmitterRoutesThroughTheDispatch) {
  registry::bind_thread_window(dispatch.routing(), "chat-1", "w2");
  auto emit = host_turn_dispatch_emitter(kept, kept, dispatch);
  feed::emit_host_turn_event(emit, "project_host_feed", Json{{"threadId", "chat-1"}}, std::nullopt);
  feed::emit_host_turn_event(emit, "seal_host_turn", Json{{"threadId", "chat-1"}}, std::nullopt);
  ASSERT_EQ(kept.sent_count(), 2u);
  EXPECT_EQ(kept.sent()[0].target, "w2");
  EXPECT_EQ(kept.sent()[0].payload, (Json{{"threadId", "chat-1"}, {"windowLabel", "w2"}}));
  EXPECT_EQ(kept.sent()[1].event, "vantor://host-turn-notify");
  EXPECT_EQ(kept.sent()[1].payload,
            (Json{{"action", "seal_host_turn"}, {"body", {{"threadId", "chat-1"}}}, {"windowLabel", "w2"}}));

  // A notify whose action is no text goes with an empty action; its body goes as it is.
  emit(std::nullopt, "vantor://host-turn-notify", Json{{"action", 3}, {"body", {{"threadId", "chat-1"}, {"n", 1}}}});
  ASSERT_EQ(kept.sent_count(), 3u);
  EXPECT_EQ(*to_json_text(kept.sent()[2].payload),
            R"({"action":"","body":{"n":1,"threadId":"chat-1"},"windowLabel":"w2"})");
}

}  // namespace
}  // namespace quorvex::tools
