// The phone's side of a chat turn through the remote command set: a turn started in the window
// where its chat is open, against the scripted provider, on the settings that window lent; its
// stop; and a pending host-turn request settled by the phone's reply.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "agent/core/host_turn_events.h"
#include "agent/core/host_turn_request.h"
#include "lanes/chat_lane_host.h"
#include "lanes/lane_reads.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "registry/host_turn_dispatch.h"
#include "testing/eventually.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_llm_provider.h"
#include "testing/remote_command_app.h"

namespace quorvex::gateway::remote {
namespace {

using quorvex::testing::eventually;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::RemoteCommandApp;
using quorvex::testing::ReplyScript;
using namespace std::chrono_literals;

constexpr const char* kChat = "chat-remote";
constexpr const char* kLentKey = "sk-lent-by-the-window-0123";

class RemoteHostTurn : public ::testing::Test {
 protected:
  RemoteHostTurn() { remote_.open_desk_chat(kChat); }

  Json settings(const std::string& key) const {
    return Json{{"provider", "openai_compatible"},
                {"model", "local/coder"},
                {"apiKey", key},
                {"endpoint", provider_.base_url()}};
  }
  bool sealed() const {
    for (const Json& notify : remote_.events(quorvex::testing::kNotifyEvent)) {
      if (notify.value("action", std::string()) == "seal_host_turn") return true;
    }
    return false;
  }
  tools::HostTurnWindows windows() {
    auto& state = remote_.app().state();
    return tools::HostTurnWindows{state.get<ports::EventSink>(), state.get<ports::WindowDirectory>(),
                                 state.get<turn::HostTurnDispatch>()};
  }
  std::vector<std::string> generating() {
    auto& lane_host = remote_.app().state().get<lanes::ChatLaneHost>();
    return lanes::window_view_for(lane_host.lanes(), remote_.window()).generating;
  }

  LocalLlmProvider provider_;  // outlives the application's turns
  RemoteCommandApp remote_;
};

TEST_F(RemoteHostTurn, StartRunsTheTurnOnTheSettingsItsWindowLent) {
  remote_.gateway().set_session_credentials(remote_.window(), settings(kLentKey));
  provider_.enqueue(quorvex::testing::text_reply("Answered for the phone."));

  const GatewayCommandResult answer =
      remote_.dispatch("host_chat_turn_start", {{"threadId", kChat}, {"text", "Hello from the phone"}});
  ASSERT_EQ(answer.type, "done") << answer.text;
  EXPECT_EQ(answer.text, "started");
  EXPECT_EQ(answer.extra["ok"], true);
  EXPECT_EQ(answer.extra["status"], "started");
  EXPECT_EQ(answer.extra["threadId"], kChat);
  EXPECT_TRUE(answer.extra["turnId"].is_string());
  EXPECT_EQ(answer.extra["assistantText"], "");
  EXPECT_EQ(answer.extra["turnReceipt"], (Json{{"mutationReceipts", Json::array()}}));

  ASSERT_TRUE(provider_.wait_for_chat_requests(1));
  EXPECT_EQ(provider_.chat_requests()[0].header("Authorization"), std::string("Bearer ") + kLentKey);
  EXPECT_TRUE(eventually([&] { return sealed(); }));
}

// What the phone sends, as each page build that shipped sent it (an open phone may still hold an older
// build): every one starts a turn in the chat, one after the other.
TEST_F(RemoteHostTurn, EveryShippedPhoneBuildsSendStartsATurn) {
  remote_.gateway().set_session_credentials(remote_.window(), settings(kLentKey));
  const Json context = {{"windowLabel", remote_.window()},
                        {"workspaceRootPath", remote_.folder().string()},
                        {"threadId", kChat},
                        {"tabScope", "tab-1"},
                        {"clientId", "browser-1"},
                        {"timestamp", 1767225600000}};
  struct Send {
    const char* build;
    Json own;
  };
  const std::vector<Send> sends = {
      {"the chat named twice",
       {{"threadId", kChat}, {"chatId", kChat}, {"text", "First"}, {"mode", "human"},
        {"workspaceRoot", remote_.folder().string()}}},
      {"the chat named once",
       {{"threadId", kChat}, {"text", "Second"}, {"mode", "human"}, {"workspaceRoot", remote_.folder().string()}}},
  };
  std::size_t asked = 0;
  for (const Send& send : sends) {
    SCOPED_TRACE(send.build);
    provider_.enqueue(quorvex::testing::text_reply("Answered."));
    Json payload = context;
    payload.update(send.own);
    const GatewayCommandResult answer = remote_.dispatch("host_chat_turn_start", payload);
    ASSERT_EQ(answer.type, "done") << answer.text;
    EXPECT_EQ(answer.text, "started");
    EXPECT_EQ(answer.extra["threadId"], kChat);
    ASSERT_TRUE(provider_.wait_for_chat_requests(++asked));
    EXPECT_TRUE(eventually([&] { return generating().empty(); }));
  }
  EXPECT_TRUE(eventually([&] { return sealed(); }));
}

TEST_F(RemoteHostTurn, MaskedKeysFromThePhoneAreReplacedByTheWindowsOwn) {
  remote_.gateway().set_session_credentials(remote_.window(), settings(kLentKey));
  provider_.enqueue(quorvex::testing::text_reply("Answered."));
  const GatewayCommandResult answer = remote_.dispatch(
      "host_chat_turn_start", {{"threadId", kChat}, {"text", "Hello"}, {"llm", settings("[redacted]")}});
  ASSERT_EQ(answer.type, "done") << answer.text;
  ASSERT_TRUE(provider_.wait_for_chat_requests(1));
  EXPECT_EQ(provider_.chat_requests()[0].header("Authorization"), std::string("Bearer ") + kLentKey);
  EXPECT_TRUE(eventually([&] { return sealed(); }));
}

TEST_F(RemoteHostTurn, SettingsAnotherWindowLentAreNotBorrowed) {
  remote_.gateway().set_session_credentials("main", settings(kLentKey));
  provider_.enqueue(quorvex::testing::text_reply("Should not be asked."));
  const GatewayCommandResult answer = remote_.dispatch("host_chat_turn_start", {{"threadId", kChat}, {"text", "Hi"}});
  if (answer.type == "done") {
    EXPECT_TRUE(eventually([&] { return sealed(); })) << "a started turn ends";
  }
  EXPECT_TRUE(provider_.chat_requests().empty()) << answer.text;
}

TEST_F(RemoteHostTurn, StartRefusals) {
  const GatewayCommandResult closed =
      remote_.dispatch("host_chat_turn_start", {{"threadId", "chat-elsewhere"}, {"text", "Hi"}});
  EXPECT_EQ(closed.type, "error");
  EXPECT_EQ(closed.text,
            "That chat is not open on desktop. Open the desk or side chat, then send from Remote Control.");
  const GatewayCommandResult invalid = remote_.dispatch("host_chat_turn_start", {{"text", "Hi"}});
  EXPECT_EQ(invalid.type, "error");
  EXPECT_EQ(invalid.text.rfind("Invalid host chat turn start: ", 0), 0u) << invalid.text;
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(RemoteHostTurn, StopWithoutAGenerationSaysSo) {
  const GatewayCommandResult answer = remote_.dispatch("host_chat_turn_stop", {{"chat_id", kChat}});
  EXPECT_EQ(answer.type, "done");
  EXPECT_EQ(answer.text, "not_generating");
  EXPECT_EQ(answer.extra, (Json{{"stopped", false}, {"threadId", kChat}}));
  EXPECT_EQ(remote_.dispatch("host_chat_turn_stop", Json::object()).text, "threadId is required");
}

TEST_F(RemoteHostTurn, StopEndsARunningTurn) {
  remote_.gateway().set_session_credentials(remote_.window(), settings(kLentKey));
  provider_.enqueue(ReplyScript().text("Working on it").stall());
  ASSERT_EQ(remote_.dispatch("host_chat_turn_start", {{"threadId", kChat}, {"text", "Long job"}}).type, "done");
  ASSERT_TRUE(provider_.wait_for_chat_requests(1));
  ASSERT_TRUE(eventually([&] { return !generating().empty(); }));

  const GatewayCommandResult answer = remote_.dispatch("host_chat_turn_stop", {{"chat_id", kChat}});
  EXPECT_EQ(answer.text, "stopped");
  EXPECT_EQ(answer.extra, (Json{{"stopped", true}, {"threadId", kChat}}));
  EXPECT_TRUE(generating().empty());
  EXPECT_TRUE(eventually([&] { return sealed(); }));
}

class RemoteHostTurnReply : public RemoteHostTurn {
 protected:
  // A request of the chat's turn to the window, pending until it is answered.
  std::future<Result<Json>> ask(const std::string& action) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto asked = promise->get_future();
    auto run = [promise, to = windows(), chat = std::string(kChat), label = remote_.window(),
                action]() -> runtime::Task<void> {
      auto request = tools::emit_host_turn_request(to, Json{{"threadId", chat}, {"windowLabel", label}}, action, 60'000);
      promise->set_value(co_await std::move(request));
    };
    remote_.app().runtime().spawn(std::move(run));
    return asked;
  }
  std::string request_id(std::size_t index) {
    std::vector<Json> requests;
    EXPECT_TRUE(eventually([&] {
      requests = remote_.events(tools::kHostTurnRequestEvent);
      return requests.size() > index;
    }));
    return requests.size() > index ? requests[index].value("requestId", std::string()) : std::string();
  }
};

TEST_F(RemoteHostTurnReply, AReplySettlesTheApprovalItAnswers) {
  auto asked = ask("host_turn_file_edit_approval");
  const std::string id = request_id(0);
  ASSERT_FALSE(id.empty());
  const Json approval{{"ok", true}, {"approved", true}};
  const GatewayCommandResult answer =
      remote_.dispatch("host_turn_reply", {{"requestId", id}, {"payload", approval}});
  EXPECT_EQ(answer.type, "done") << answer.text;
  EXPECT_EQ(answer.text, "replied");
  ASSERT_EQ(asked.wait_for(20s), std::future_status::ready);
  Result<Json> settled = asked.get();
  ASSERT_TRUE(settled.ok()) << settled.error();
  EXPECT_EQ(settled.value(), approval);

  const GatewayCommandResult again = remote_.dispatch("host_turn_reply", {{"requestId", id}, {"payload", approval}});
  EXPECT_EQ(again.type, "error") << "a settled request takes no second reply";
}

TEST_F(RemoteHostTurnReply, AReplyWithoutAnObjectPayloadHandsOverTheWholeCommand) {
  auto asked = ask("host_turn_ask");
  const std::string id = request_id(0);
  ASSERT_FALSE(id.empty());
  const gateway::BrokerCommand command =
      remote_.command("host_turn_reply", "m-reply", {{"request_id", id}, {"payload", "yes please"}});
  EXPECT_EQ(remote_.dispatch(command).text, "replied");
  ASSERT_EQ(asked.wait_for(20s), std::future_status::ready);
  Result<Json> settled = asked.get();
  ASSERT_TRUE(settled.ok()) << settled.error();
  EXPECT_EQ(settled.value(), command.payload);
  EXPECT_EQ(remote_.dispatch("host_turn_reply", Json::object()).text, "requestId is required");
}

}  // namespace
}  // namespace quorvex::gateway::remote
