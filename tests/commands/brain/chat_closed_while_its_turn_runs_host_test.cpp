// A chat deleted or archived while its turn runs, through the headless test host against the scripted
// provider on 127.0.0.1: the turn is held in its second round (its first read a file), started from
// the window, from the phone through the broker, by a peer's message over HTTP or by the `quorvex`
// program's oneshot; then the window deletes or archives the chat. The close answers once the turn
// has ended; whatever reaches the chat afterwards (a peer's message that waited behind the turn, the
// phone's next send, the phone's save of the thread it read before) brings nothing back; and after a
// restart the deleted chat is gone from its folder's store, the archived one is there, archived, with
// its stopped turn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/eventually.h"
#include "testing/file_text.h"
#include "testing/host_turn_fixture.h"
#include "testing/peer_client.h"
#include "testing/test_broker.h"

namespace quorvex::commands {
namespace {

using namespace std::chrono_literals;
using testing::answer_error;
using testing::answer_value;
using testing::ProviderRequest;
using testing::ReplyScript;

constexpr const char* kChat = "chat-held";
constexpr const char* kHeldText = "Halfway through the answer";
constexpr const char* kLateReply = "A reply that must never be asked for.";
constexpr const char* kDeleted = "This chat was deleted.";

enum class Starter { kWindow, kPhone, kPeer, kProgram };
enum class Close { kDelete, kArchive };
// What reaches the chat once it is closed.
enum class Late { kNothing, kPeerMessageInLine, kPhoneSend, kPhoneSave };

struct Case {
  const char* name;
  Starter starter;
  Close close;
  Late late;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ChatClosedWhileItsTurnRuns : public testing::HostTurnTest, public ::testing::WithParamInterface<Case> {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["QUORVEX_PEER_PORTS"] = "0";
    return options;
  }

  void SetUp() override {
    // A turn's first request reads a file, its second streams a little and is held there; a side call
    // (the chat's title) has its answer; a turn that starts later would be given kLateReply.
    provider_.set_chooser([this](const ProviderRequest& request) {
      if (!request.body.value("stream", false)) {
        return ReplyScript::json_reply(ReplyScript::chat_completion_json("Held Chat"));
      }
      const int index = turn_requests_seen_++;
      if (index == 0) return testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}});
      if (index == 1) return ReplyScript().text(kHeldText).stall();
      return testing::text_reply(kLateReply);
    });
    write_project_file("src/app.ts", "export const total = 1;\n");
    open_folder();
    const Json config{{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
                      {"brokerUrl", broker_.cli_url()}, {"platform", "linux"}};
    answer_value(host().call("gateway_set_enabled", Json{{"enabled", true}, {"config", config}}));
    ASSERT_TRUE(broker_.wait_for_desktop(20s));
  }

  void TearDown() override { provider_.stop(); }

  // The folder open in the main window, the chat bound to it as its desk chat, the provider seated for the
  // turns that bring no settings of their own.
  void open_folder() {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", kChat}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_chat_lane_set_desk", Json{{"request", {{"chatId", kChat}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
    answer_value(host().call("vantor_host_provider_set", Json{{"llm", llm_settings()}}));
  }

  std::string peer_url(const std::string& path) {
    if (!session_) session_ = testing::wait_for_peer_session(host(), app_paths().config);
    return session_ ? session_->base_url + path : std::string();
  }
  std::future<testing::PeerAnswer> peer_message(const std::string& text) {
    const std::string url = peer_url("/v1/message");
    const std::string auth = "Bearer " + (session_ ? session_->token : std::string());
    const std::string body = Json{{"threadId", kChat}, {"message", text}, {"workspaceRoot", folder_}}.dump();
    return std::async(std::launch::async, [url, auth, body] { return testing::peer_request("POST", url, auth, body); });
  }
  Json phone_start(const std::string& text) {
    return broker_.command(Json{{"type", "host_chat_turn_start"}, {"threadId", chat_}, {"text", text},
                                {"windowLabel", "main"}, {"workspaceRootPath", folder_}, {"llm", llm_settings()}});
  }

  // Starts the held turn from `starter`; the chat it runs in.
  void start_held_turn(Starter starter) {
    switch (starter) {
      case Starter::kWindow:
        start(kChat, "Read the app and explain it.");
        break;
      case Starter::kPhone: {
        const Json answer = phone_start("Read the app and explain it.");
        ASSERT_EQ(answer.value("type", std::string()), "done") << answer.dump();
        break;
      }
      case Starter::kPeer:
        peer_answer_ = peer_message("Read the app and explain it.");
        break;
      case Starter::kProgram: {
        testing::ChildOptions options;
        options.args = {"oneshot", "Read the app and explain it.", "--folder", folder_};
        options.env = host_options().env;
        // The program notes each step of its wait for the host and of its request: a oneshot that
        // never opens its chat is told by how far it came.
        options.env["QUORVEX_CLI_TRACE"] = cli_trace().string();
        options.cwd = folder_;
        options.timeout = 120s;
        (void)peer_url("");  // the program finds the session the host published
        program_ = std::async(std::launch::async, [options] {
          return testing::run_child(testing::built_program("quorvex"), options);
        });
        // The oneshot's chat is a new side chat of the main window.
        const std::optional<Json> opened = host().next_event("vantor://side-chat-opened");
        ASSERT_TRUE(opened) << "the program's steps so far:\n"
                            << (std::filesystem::exists(cli_trace()) ? testing::read_text(cli_trace()) : "none")
                            << "\nthe host's standard error:\n"
                            << host().stderr_text();
        chat_ = (*opened)["payload"].value("threadId", std::string());
        ASSERT_FALSE(chat_.empty()) << opened->dump();
        break;
      }
    }
    ASSERT_TRUE(testing::eventually([&] { return turn_requests_seen_ >= 2; }, 60s)) << host().stderr_text();
    ASSERT_TRUE(provider_.wait_for_chat_requests(2));
  }

  std::filesystem::path cli_trace() const { return root() / "cli-trace.log"; }

  bool generating() {
    return answer_value(host().call("vantor_chat_lane_is_generating", Json{{"lane", {{"kind", "chat"}, {"chatId", chat_}}}})) == true;
  }

  // The threads of the folder's store, as the window's history lists them.
  Json listed(const std::string& id) {
    const Json index = answer_value(host().call("vantor_desktop_brain_load_index"));
    for (const Json& thread : index["threads"])
      if (thread.value("id", std::string()) == id) return thread;
    return nullptr;
  }

  std::string chat_ = kChat;
  std::atomic<int> turn_requests_seen_{0};
  testing::TestBroker broker_;
  std::optional<testing::PeerSessionSeen> session_;
  std::future<testing::PeerAnswer> peer_answer_;
  std::future<testing::ChildResult> program_;
};

TEST_P(ChatClosedWhileItsTurnRuns, StaysClosedThroughEveryDoorAndARestart) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_held_turn(c.starter));
  ASSERT_TRUE(testing::eventually([&] { return generating(); })) << "the held turn runs";
  // A peer's message sent now waits behind the running turn, as the chat's own queue would.
  std::future<testing::PeerAnswer> in_line;
  if (c.late == Late::kPeerMessageInLine) in_line = peer_message("And then tidy it.");
  // The phone read the thread while the turn ran.
  const Json read_before = answer_value(host().call("vantor_desktop_brain_load_thread", Json{{"threadId", chat_}}));

  if (c.close == Close::kDelete) {
    const Json deleted =
        answer_value(host().call("vantor_desktop_brain_delete_threads", Json{{"args", {{"threadIds", {chat_}}}}}));
    EXPECT_EQ(deleted, Json::array({chat_}));
  } else {
    const Json archived = answer_value(host().call("vantor_desktop_brain_archive_thread",
                                                   Json{{"threadId", chat_}, {"updatedAt", "2027-01-02T10:00:00Z"}}));
    EXPECT_EQ(archived, Json::array({chat_}));
  }
  // The close answered once the turn had ended; the stopped turn's last store found the chat deleted.
  EXPECT_FALSE(generating());
  if (c.close == Close::kDelete) {
    EXPECT_TRUE(testing::wait_for_stderr(host(), "of deleted chat " + chat_ + " not stored")) << host().stderr_text();
  }

  switch (c.late) {
    case Late::kNothing:
      break;
    case Late::kPeerMessageInLine: {
      ASSERT_EQ(in_line.wait_for(60s), std::future_status::ready);
      const testing::PeerAnswer answer = in_line.get();
      EXPECT_EQ(answer.status, 500) << answer.body;
      EXPECT_NE(answer.body.find(kDeleted), std::string::npos) << answer.body;
      break;
    }
    case Late::kPhoneSend: {
      const Json answer = phone_start("Are you still there?");
      EXPECT_EQ(answer.value("type", std::string()), "error") << answer.dump();
      EXPECT_NE(answer.dump().find(kDeleted), std::string::npos) << answer.dump();
      break;
    }
    case Late::kPhoneSave: {
      ASSERT_TRUE(read_before.is_object()) << read_before.dump();
      const Json answer = broker_.command(Json{{"type", "workspace_brain_upsert_thread"}, {"thread", read_before},
                                               {"windowLabel", "main"}, {"workspaceRootPath", folder_}});
      EXPECT_EQ(answer.value("text", std::string()), "thread upserted") << answer.dump();
      EXPECT_TRUE(testing::wait_for_stderr(host(), "[brain] thread of deleted chat " + chat_ + " not stored"));
      break;
    }
  }
  if (c.starter == Starter::kPeer) {
    ASSERT_EQ(peer_answer_.wait_for(60s), std::future_status::ready);
    const Json answer = peer_answer_.get().json();
    EXPECT_EQ(answer.value("status", std::string()), "cancelled") << answer.dump();
  }
  if (c.starter == Starter::kProgram) {
    ASSERT_EQ(program_.wait_for(120s), std::future_status::ready);
    const testing::ChildResult ran = program_.get();
    EXPECT_EQ(ran.out.find(kLateReply), std::string::npos) << ran.out;
  }
  // No turn ran in the chat after its close.
  EXPECT_EQ(turn_requests_seen_.load(), 2);

  start_host_again();
  open_folder();
  const Json listing = listed(chat_);
  const Json thread = answer_value(host().call("vantor_desktop_brain_load_thread", Json{{"threadId", chat_}}));
  if (c.close == Close::kDelete) {
    EXPECT_TRUE(listing.is_null()) << listing.dump();
    EXPECT_TRUE(thread.is_null()) << thread.dump();
  } else {
    EXPECT_EQ(listing.value("status", std::string()), "archived") << listing.dump();
    ASSERT_TRUE(thread.is_object()) << thread.dump();
    EXPECT_EQ(thread.value("status", std::string()), "archived");
    ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
    // The stopped turn, as its stop ended it: what it had streamed, and no later reply.
    const std::string turn = thread["turns"][0].dump();
    EXPECT_NE(turn.find("Read the app and explain it."), std::string::npos) << turn;
    EXPECT_EQ(turn.find(kLateReply), std::string::npos) << turn;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Doors, ChatClosedWhileItsTurnRuns,
    ::testing::Values(Case{"WindowTurnDeleted", Starter::kWindow, Close::kDelete, Late::kNothing},
                      Case{"WindowTurnArchived", Starter::kWindow, Close::kArchive, Late::kNothing},
                      Case{"PhoneTurnDeletedThenThePhoneSendsAgain", Starter::kPhone, Close::kDelete, Late::kPhoneSend},
                      Case{"PhoneTurnArchived", Starter::kPhone, Close::kArchive, Late::kNothing},
                      Case{"PeerTurnDeletedWithAPeerMessageInLine", Starter::kPeer, Close::kDelete,
                           Late::kPeerMessageInLine},
                      Case{"PeerTurnArchived", Starter::kPeer, Close::kArchive, Late::kNothing},
                      Case{"WindowTurnDeletedThenThePhoneSavesWhatItRead", Starter::kWindow, Close::kDelete,
                           Late::kPhoneSave},
                      Case{"ProgramOneshotDeleted", Starter::kProgram, Close::kDelete, Late::kNothing},
                      Case{"ProgramOneshotArchived", Starter::kProgram, Close::kArchive, Late::kNothing}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex::commands
