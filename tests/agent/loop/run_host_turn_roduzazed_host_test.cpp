// The branches of a turn in the Roduzazed's mode that a start can reach through the test host: the
// CURRENT VERSIONS deposit a read leaves (seated for the next wake, kept with the thread after the
// turn), edits without asking, the step budget of 30 wakes, and the build check of the files a turn
// wrote, whose receipts the seal carries.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::answer_value;
using testing::ReplyScript;
using testing::TurnEvents;

class RoduzazedTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "job-chat"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  // Whether the stored thread comes to hold (or not to hold) a deposit, within a bounded wait.
  bool eventually_deposit(bool held) {
    for (int attempt = 0; attempt < 250; ++attempt) {
      const Json metadata = stored_thread("job-chat")["metadata"];
      if ((metadata.is_object() && metadata.contains("currentVersionsDeposit")) == held) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  Json roduzazed_start(const std::string& text) {
    Json request = start_request("job-chat", text);
    request["request"]["mode"] = "Roduzazed";
    return start(request);
  }
};

TEST_F(RoduzazedTurn, AReadIsSeatedAsCurrentVersionsAndTheDepositStaysWithTheThread) {
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  provider_.enqueue(testing::tool_reply(
      "call_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}));
  provider_.enqueue(testing::text_reply("Bumped."));
  roduzazed_start("Bump the total.");
  std::vector<std::string> asked;
  TurnEvents events = until_seal([&asked](const Json& request) -> std::optional<Json> {
    asked.push_back(request.value("action", std::string()));
    return std::nullopt;
  });
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["mode"], "roduzazed");
  EXPECT_TRUE(asked.empty()) << "a Roduzazed turn edits without asking";
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
  EXPECT_EQ(events.notify_actions().front(), "host_turn_context");

  // The second wake carries the read file as the CURRENT VERSIONS seat.
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 3u);
  bool seated = false;
  for (const Json& message : requests[1].body["messages"]) {
    if (message.value("role", std::string()) == "system" &&
        message.value("content", std::string()).find("export const total = 1;") != std::string::npos)
      seated = true;
  }
  EXPECT_TRUE(seated) << requests[1].body["messages"].dump().substr(0, 4000);

  // The deposit is kept with the thread for the chat's next Roduzazed turn, once the turn's task has
  // its outcome (just after the seal).
  EXPECT_TRUE(eventually_deposit(true));

  // A window turn on the same chat clears it.
  provider_.enqueue(testing::text_reply("Hello."));
  start("job-chat", "Thanks!");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_TRUE(eventually_deposit(false));
}

TEST_F(RoduzazedTurn, AWindowTurnAfterARestartClearsTheDepositTheThreadKept) {
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  provider_.enqueue(testing::text_reply("Read."));
  roduzazed_start("Look at the total.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  ASSERT_TRUE(eventually_deposit(true));

  // The restarted app holds the deposit only with the stored thread; the window's turn still drops it.
  start_host_again();
  SetUp();
  provider_.enqueue(testing::text_reply("Hello."));
  start("job-chat", "Thanks!");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_TRUE(eventually_deposit(false));
}

TEST_F(RoduzazedTurn, TheThirtyFirstWakeGoesOutWithoutToolsAndClosesTheTurn) {
  for (int i = 0; i < 31; ++i) {
    provider_.enqueue(testing::tool_reply("call_q" + std::to_string(i), "workspace_query", {{"query", "total"}},
                                          i == 30 ? "Summary: the total lives in app.ts." : ""));
  }
  roduzazed_start("Find the total.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["turnReceipt"]["stepBudgetExhausted"], true);
  EXPECT_EQ(events.seal["assistantText"], "Summary: the total lives in app.ts.");
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 31u);
  EXPECT_TRUE(requests[29].body.contains("tools"));
  EXPECT_FALSE(requests[30].body.contains("tools"));
  EXPECT_NE(requests[30].body["messages"].dump().find("--- Step budget exhausted ---"), std::string::npos);
  EXPECT_EQ(events.feed("wake_return").back()["delta"]["branch"], "tools_hidden");
}

TEST_F(RoduzazedTurn, AStopDuringTheBuildCheckEndsTheCheckAndTheTurn) {
  write_project_file("package.json", R"({"name":"shop","private":true,"scripts":{"build":"sleep 60"}})");
  write_project_file("node_modules/.keep", "");
  provider_.enqueue(testing::tool_reply("call_new", "files_create_new",
                                        {{"path", "src/cart.js"}, {"content", "export const cart = [];\n"}}));
  provider_.enqueue(testing::text_reply("Created the cart."));
  roduzazed_start("Add a cart module.");
  // The build check of the written file starts; the user stops the turn while it runs.
  for (;;) {
    auto notify = host().next_event(testing::kNotifyEvent);
    ASSERT_TRUE(notify) << "no build check started";
    const Json& payload = (*notify)["payload"];
    if (payload.value("action", std::string()) == "prep_activity" &&
        payload["body"].value("phase", std::string()) == "running")
      break;
  }
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "job-chat"}}}}));
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "cancelled") << events.seal.dump();
  const Json thread = stored_thread("job-chat");
  ASSERT_EQ(thread["turns"].size(), 1u);
  EXPECT_EQ(thread["turns"][0]["status"], "cancelled");
}

// The seal's turn receipt, its checks' output left out (the terminal's and npm's own, looked at apart): the
// output tail and a failed check's detail.
std::string receipt_without_output(Json receipt) {
  for (Json& check : receipt["verificationReceipts"]) {
    check.erase("text");
    if (check["status"] == "failed") check.erase("detail");
  }
  return receipt.dump();
}

TEST_F(RoduzazedTurn, EachTurnThatWritesCarriesItsBuildChecksReceiptAcrossARestart) {
  write_project_file("package.json", R"({"name":"shop","private":true,"scripts":{"build":"node -e \"console.log('built ok')\""}})");
  write_project_file("node_modules/.keep", "");
  provider_.enqueue(testing::tool_reply("call_new", "files_create_new",
                                        {{"path", "src/cart.js"}, {"content", "export const cart = [];\n"}}));
  provider_.enqueue(testing::text_reply("Created the cart."));
  roduzazed_start("Add a cart module.");
  TurnEvents built = until_seal();
  ASSERT_EQ(built.seal["status"], "turn_complete") << built.seal.dump();
  EXPECT_EQ(receipt_without_output(built.seal["turnReceipt"]),
            R"({"mutationReceipts":[{"kind":"create","path":"src/cart.js"}],"stepBudgetExhausted":false,)"
            R"("usage":{"cached_tokens":0,"completion_tokens":50,"cost":0.0,"prompt_tokens":300,"total_tokens":350},)"
            R"("verificationReceipts":[{"command":"npm run build","cwd":".","detail":"","ecosystem":"node","exitCode":0,)"
            R"("kind":"automatic_build_check","label":"npm run build","status":"passed",)"
            R"("summary":"Automatic build check passed."}]})");
  EXPECT_NE(built.seal["turnReceipt"]["verificationReceipts"][0].value("text", "").find("built ok"), std::string::npos);

  // A turn that writes nothing is not checked.
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/cart.js"}}}));
  provider_.enqueue(testing::text_reply("Read it."));
  roduzazed_start("Look at the cart.");
  TurnEvents read = until_seal();
  ASSERT_EQ(read.seal["status"], "turn_complete") << read.seal.dump();
  EXPECT_EQ(receipt_without_output(read.seal["turnReceipt"]),
            R"({"mutationReceipts":[],"stepBudgetExhausted":false,)"
            R"("usage":{"cached_tokens":0,"completion_tokens":50,"cost":0.0,"prompt_tokens":300,"total_tokens":350},)"
            R"("verificationReceipts":[]})");

  // After a restart, a build that fails leaves a failed receipt with the build's output as its detail.
  start_host_again();
  SetUp();
  write_project_file("package.json",
                     R"({"name":"shop","private":true,"scripts":{"build":"node -e \"console.error('no cart'); process.exit(3)\""}})");
  provider_.enqueue(testing::tool_reply(
      "call_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}));
  provider_.enqueue(testing::text_reply("Bumped."));
  roduzazed_start("Bump the total.");
  TurnEvents failed = until_seal();
  ASSERT_EQ(failed.seal["status"], "turn_complete") << failed.seal.dump();
  EXPECT_EQ(receipt_without_output(failed.seal["turnReceipt"]),
            R"({"mutationReceipts":[{"kind":"edit","path":"/src/app.ts"}],"stepBudgetExhausted":false,)"
            R"("usage":{"cached_tokens":0,"completion_tokens":50,"cost":0.0,"prompt_tokens":300,"total_tokens":350},)"
            R"("verificationReceipts":[{"command":"npm run build","cwd":".","ecosystem":"node","exitCode":3,)"
            R"("kind":"automatic_build_check","label":"npm run build","status":"failed",)"
            R"("summary":"Automatic build check failed."}]})");
  const Json& check = failed.seal["turnReceipt"]["verificationReceipts"][0];
  EXPECT_NE(check.value("detail", "").find("no cart"), std::string::npos) << check.dump();
  EXPECT_NE(check.value("text", "").find("no cart"), std::string::npos) << check.dump();
}

}  // namespace
}  // namespace quorvex::host_turn
