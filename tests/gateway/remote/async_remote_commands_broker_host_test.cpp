// The long-running remote commands and a phone's approval end to end: the headless test host with
// Remote Control enabled on a broker on 127.0.0.1, the phone played through the broker.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.h"
#include "testing/host_turn_fixture.h"
#include "testing/test_broker.h"
#include "gateway/remote/queued_chat_message.h"
#include "records/record_json.h"

namespace quorvex::gateway::remote {
namespace {

using namespace std::chrono_literals;
using quorvex::testing::answer_value;
using quorvex::testing::TestBroker;

class RemoteAsyncBrokerHost : public quorvex::testing::HostTurnTest {
 protected:
  // Remote Control on the broker, the project folder open in the main window as its desk chat.
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", kChat}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_chat_lane_set_desk", Json{{"request", {{"chatId", kChat}}}}));
    const Json config{{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
                      {"brokerUrl", broker_.cli_url()}, {"platform", "linux"}};
    answer_value(host().call("gateway_set_enabled", Json{{"enabled", true}, {"config", config}}));
    ASSERT_TRUE(broker_.wait_for_desktop(20s));
  }
  // A turn that reads src/app.ts, edits it (an edit that waits for approval) and answers.
  void script_a_turn_that_reads_then_edits() {
    write_project_file("src/app.ts", "export const total = 1;\n");
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
    provider_.enqueue(quorvex::testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}}}));
    provider_.enqueue(quorvex::testing::tool_calls_reply(
        {{"call_edit", "files_make_edits",
          Json{{"edits", Json::array({Json{{"path", "src/app.ts"},
                                            {"exact_text_to_replace", "total = 1"},
                                            {"replacement_text", "total = 2"}}})}}}}));
    provider_.enqueue(quorvex::testing::text_reply("The total is 2."));
  }
  Json execute_payload(const std::string& command) const {
    return Json{{"type", "execute"}, {"command", command}, {"windowLabel", "main"}, {"workspaceRootPath", folder_}};
  }

  static constexpr const char* kChat = "chat-phone";
  TestBroker broker_;
};

TEST_F(RemoteAsyncBrokerHost, ExecuteStreamsItsOutputAndAnswersWithItsCompletion) {
  const std::string id =
      broker_.send_command(execute_payload("for i in 1 2 3; do echo step-$i; sleep 0.2; done; sleep 0.4"));
  const std::optional<Json> result = broker_.wait_result(id, 30s);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["type"], "done") << result->dump();
  std::string streamed;
  for (const std::string& piece : broker_.outputs(id)) streamed += piece;
  for (const char* step : {"step-1", "step-2", "step-3"}) EXPECT_NE(streamed.find(step), std::string::npos) << streamed;
}

TEST_F(RemoteAsyncBrokerHost, TheCancelledExecuteAnswersCancelled) {
  const std::string id = broker_.send_command(execute_payload("sleep 30"));
  Json cancel;
  ASSERT_TRUE(quorvex::testing::eventually([&] {
    cancel = broker_.command(Json{{"type", "command_cancel"}, {"cancelMessageId", id}});
    return cancel["text"] == "cancelled";
  })) << cancel.dump();
  EXPECT_EQ(cancel["type"], "done");
  const std::optional<Json> result = broker_.wait_result(id, 30s);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (Json{{"type", "error"}, {"text", "cancelled"}, {"extra", nullptr}}));
}

TEST_F(RemoteAsyncBrokerHost, AnApprovalAnsweredFromThePhoneLetsTheEditThrough) {
  script_a_turn_that_reads_then_edits();

  start(kChat, "Please bump the total.");
  std::vector<Json> replies;
  const quorvex::testing::TurnEvents events = until_seal([&](const Json& request) -> std::optional<Json> {
    if (request.value("action", std::string()) == "host_turn_file_edit_approval") {
      replies.push_back(broker_.command(Json{{"type", "host_turn_reply"},
                                             {"requestId", request.value("requestId", std::string())},
                                             {"payload", {{"ok", true}, {"approved", true}}}}));
    }
    return std::nullopt;  // the window does not answer
  });
  ASSERT_EQ(replies.size(), 1u) << events.seal.dump();
  EXPECT_EQ(replies[0], (Json{{"type", "done"}, {"text", "replied"}, {"extra", nullptr}}));
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
}

// The window's queue is the window's to send from: a start from the phone that names one of its entries runs as
// any start of the phone does, and the entry stays kept for the window to send.
TEST_F(RemoteAsyncBrokerHost, APhonesStartTakesNoEntryOffTheWindowsQueue) {
  answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  provider_.enqueue(quorvex::testing::text_reply("Hello from the turn."));
  provider_.enqueue(quorvex::testing::text_reply("Hello again."));
  start(kChat, "First from the window.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const Json kept = Json::array({Json{{"key", "w-1"}, {"content", "Kept by the window"}, {"images", Json::array()},
                                      {"options", Json::object()}, {"queuedAt", 1}}});
  answer_value(host().call("vantor_desktop_brain_update_thread_meta",
                           Json{{"args", {{"thread", {{"id", kChat}, {"metadata", {{"queuedSends", kept}}}}}}},
                                {"queuedSendsBase", Json::array({"w-1"})}}));
  const Json answer = broker_.command(Json{{"type", "host_chat_turn_start"}, {"threadId", kChat}, {"text", "From the phone"},
                                           {"windowLabel", "main"}, {"workspaceRootPath", folder_},
                                           {"llm", llm_settings()}, {"queuedSendKey", "w-1"}});
  EXPECT_NE(answer.dump().find("started"), std::string::npos) << answer.dump();
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_EQ(stored_thread(kChat)["metadata"]["queuedSends"], kept);
}

// The window writes its chat's whole queue of messages on every change while the phone adds to the same kept
// queue: a message the phone queued between the window's last look and its write stays kept, the messages the
// window sent or removed go, and the kept queue is what the chat holds after a restart.
TEST_F(RemoteAsyncBrokerHost, AMessageThePhoneQueuedBeforeTheWindowsWriteIsKept) {
  script_a_turn_that_reads_then_edits();
  const auto entry = [](const std::string& key, const std::string& text) {
    return Json{{"key", key}, {"content", text}, {"images", Json::array()}, {"options", Json::object()}, {"queuedAt", 1}};
  };
  // The window writes its queue as it shows it, with the keys it had seen of the kept one.
  const auto write_queue = [&](Json queue, Json seen) {
    answer_value(host().call("vantor_desktop_brain_update_thread_meta",
                             Json{{"args", {{"thread", {{"id", kChat}, {"metadata", {{"queuedSends", std::move(queue)}}}}}}},
                                  {"queuedSendsBase", std::move(seen)}}));
  };
  const auto kept_texts = [&] {
    std::vector<std::string> texts;
    const Json thread = stored_thread(kChat);
    const Json metadata = thread.is_object() ? thread.value("metadata", Json::object()) : Json::object();
    for (const Json& kept : metadata.value("queuedSends", Json::array())) texts.push_back(kept.value("content", ""));
    return texts;
  };
  const auto phone_sends = [&](const std::string& text) {
    return broker_.command(Json{{"type", "host_chat_turn_start"}, {"threadId", kChat}, {"text", text},
                                {"windowLabel", "main"}, {"workspaceRootPath", folder_}});
  };

  start(kChat, "Please bump the total.");
  std::vector<Json> phone;
  std::vector<std::vector<std::string>> kept;
  const quorvex::testing::TurnEvents events = until_seal([&](const Json& request) -> std::optional<Json> {
    if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
    // While the turn waits on the user: the window queues two messages.
    write_queue(Json::array({entry("w-1", "First from the window"), entry("w-2", "Second from the window")}),
                Json::array({"w-1", "w-2"}));
    kept.push_back(kept_texts());
    // The phone queues one; the window has not heard of it when it removes its first message.
    phone.push_back(phone_sends("From the phone"));
    write_queue(Json::array({entry("w-2", "Second from the window")}), Json::array({"w-1", "w-2"}));
    kept.push_back(kept_texts());
    // The window hears of the phone's message and takes it into its queue, then sends its second message.
    Json heard;
    for (const Json& line : host().events()) {
      if (line.value("event", "") != "vantor://queue-chat-message") continue;
      // What the window hears is the page's record of a message queued from elsewhere, as it is.
      const Result<QueueChatMessageEvent> read = records::read_from_value<QueueChatMessageEvent>(line["payload"]);
      EXPECT_TRUE(read.ok() && records::to_json_value(*read) == line["payload"]) << line["payload"].dump();
      heard = line["payload"]["entry"];
    }
    EXPECT_TRUE(heard.is_object());
    write_queue(Json::array({entry("w-2", "Second from the window"), heard}),
                Json::array({"w-1", "w-2", heard.value("key", "")}));
    write_queue(Json::array({heard}), Json::array({"w-1", "w-2", heard.value("key", "")}));
    kept.push_back(kept_texts());
    // The phone queues another while the window writes the queue it had.
    phone.push_back(phone_sends("Again from the phone"));
    write_queue(Json::array({heard}), Json::array({heard.value("key", "")}));
    kept.push_back(kept_texts());
    return Json{{"ok", true}, {"approved", true}};
  });
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
  ASSERT_EQ(phone.size(), 2u);
  for (const Json& answer : phone) {
    EXPECT_EQ(answer["text"], "queued") << answer.dump();
    EXPECT_EQ(answer["extra"], (Json{{"queued", true}, {"threadId", kChat}})) << answer.dump();
  }
  using Texts = std::vector<std::string>;
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0], (Texts{"First from the window", "Second from the window"}));
  EXPECT_EQ(kept[1], (Texts{"Second from the window", "From the phone"}));
  EXPECT_EQ(kept[2], (Texts{"From the phone"}));
  EXPECT_EQ(kept[3], (Texts{"From the phone", "Again from the phone"}));
  // A restart finds the queue as it was kept.
  start_host_again();
  EXPECT_EQ(kept_texts(), (Texts{"From the phone", "Again from the phone"}));
}

}  // namespace
}  // namespace quorvex::gateway::remote
