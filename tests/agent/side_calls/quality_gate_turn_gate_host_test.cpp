// The turn gates through the headless test host, with the real core: the quality gate and the
// reasoning condenser against a scripted provider on 127.0.0.1, and the automatic build
// verification running real npm builds of a real project in the window's terminal, with what each
// tells the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"
#include "testing/local_llm_provider.h"

namespace quorvex::gates {
namespace {
namespace fs = std::filesystem;

using quorvex::testing::answer_value;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;

constexpr const char* kFeedEvent = "vantor://host-turn-feed";
constexpr const char* kNotifyEvent = "vantor://host-turn-notify";
constexpr const char* kGateCloser = "The cache is keyed by user now.";

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class TurnGateHost : public testing::HostTest {
 protected:
  // A window command answers once the application is up with its main window, which the gates'
  // events go to.
  void SetUp() override { answer_value(host().call("vantor_desktop_platform")); }

  Json quality_args(const LocalLlmProvider& provider) {
    return Json{{"gate", "quality"},
                {"threadId", "chat-1"},
                {"windowLabel", "main"},
                {"model", "vendor/agent"},
                {"apiKey", "key-1"},
                {"endpoint", provider.chat_url()},
                {"closer", kGateCloser},
                {"userRequest", "Key the cache by user."},
                {"editedPaths", {"src/cache.ts"}},
                {"conversation", Json::array({Json{{"role", "user"}, {"content", "Key the cache by user."}}})},
                {"wakeIndex", 2}};
  }

  // The feed records the window received, in order.
  std::vector<Json> feed_records() {
    std::vector<Json> records;
    for (const Json& line : host().events()) {
      if (line["event"] != kFeedEvent) continue;
      EXPECT_EQ(line["target"], "main");
      records.push_back(line["payload"]);
    }
    return records;
  }
  std::vector<std::string> feed_kinds() {
    std::vector<std::string> kinds;
    for (const Json& record : feed_records()) {
      const std::string kind = record["delta"].value("kind", "");
      if (kind != "assistant" && (kinds.empty() || kinds.back() != kind)) kinds.push_back(kind);
    }
    return kinds;
  }
  std::string shown_text() {
    std::string text;
    for (const Json& record : feed_records()) {
      const Json& delta = record["delta"];
      if (delta.value("kind", "") != "assistant") continue;
      const std::string content = delta.value("content", "");
      text = delta.value("fragment", false) ? text + content : content;
    }
    return text;
  }
  // The bodies of the "prep_activity" notes the window received.
  std::vector<Json> notes() {
    std::vector<Json> bodies;
    for (const Json& line : host().events()) {
      if (line["event"] != kNotifyEvent || line["payload"]["action"] != "prep_activity") continue;
      EXPECT_EQ(line["target"], "main");
      bodies.push_back(line["payload"]["body"]);
    }
    return bodies;
  }

  // A node project bound to chat-1 whose build script runs `script` (node_modules present).
  void bind_node_project(const std::string& script) {
    const fs::path folder = project_folder("app");
    write_file(folder / "package.json", Json{{"name", "app"}, {"scripts", {{"build", script}}}}.dump());
    fs::create_directories(folder / "node_modules");
    write_file(folder / "src" / "index.js", "console.log('hi');\n");
    answer_value(host().call("vantor_chat_lane_bind",
                             Json{{"request", {{"chatId", "chat-1"}, {"folder", folder.string()}}}}));
  }
  Json verify_args() {
    return Json{{"gate", "verify"},
                {"threadId", "chat-1"},
                {"windowLabel", "main"},
                {"mutationReceipts", Json::array({Json{{"path", "src/index.js"}}, Json{{"path", "SRC\\index.js"}}})},
                {"roundResults", Json::array()}};
  }
};

TEST_F(TurnGateHost, AQualityGateVerdictStreamsItsCheckAndHandsBack) {
  LocalLlmProvider provider;
  const std::string offer =
      "On a next polish pass, I'd like to add eviction. Would you like me to proceed with those improvements?";
  const Json answer{{"transition", "I am checking that the cache keys hold the user."},
                    {"verdict", "polish_only"},
                    {"next_pass", offer},
                    {"agent_instruction", ""}};
  const std::string text = answer.dump();
  provider.enqueue(ReplyScript()
                       .text(text.substr(0, 30))
                       .text(text.substr(30))
                       .finish("stop")
                       .usage({{"prompt_tokens", 500}, {"completion_tokens", 60}, {"total_tokens", 560}})
                       .done());
  const Json gate = answer_value(host().call("test_host_turn_gate", quality_args(provider)));
  EXPECT_EQ(gate["result"], "judged");
  EXPECT_EQ(gate["verdict"], "polish_only");
  EXPECT_EQ(gate["effectiveVerdict"], "polish_only");
  EXPECT_EQ(gate["settlement"], "hand_back");
  const std::string handback = "I am checking that the cache keys hold the user.\n\n" + std::string(kGateCloser) +
                               "\n\n" + offer;
  EXPECT_EQ(gate["releaseText"], handback);
  EXPECT_EQ(gate["usage"]["prompt_tokens"], 500);
  EXPECT_EQ(gate["trace"]["sideCallTitle"], "QUALITY GATE");

  // The window: the request, the streamed check growing into the hand-back text, the judged reply,
  // then the released text.
  EXPECT_EQ(feed_kinds(), (std::vector<std::string>{"minted_request", "triage_model_response",
                                                     "quality_gate_release"}));
  EXPECT_EQ(shown_text(), handback);
  const Json release = feed_records().back();
  EXPECT_EQ(release["delta"]["content"], handback);
  EXPECT_EQ(release["chatId"], "chat-1");
  EXPECT_EQ(release["wakeIndex"], 2);
  EXPECT_EQ(provider.chat_requests().at(0).body["tool_choice"]["function"]["name"], "vantor_quality_gate");
}

TEST_F(TurnGateHost, ARedoWithholdsTheCloserAndKeepsTheCheckSentence) {
  LocalLlmProvider provider;
  const Json answer{{"transition", "I am checking the cache keys."},
                    {"verdict", "redo"},
                    {"next_pass", ""},
                    {"agent_instruction", "Key the cache by user id; names are not unique."}};
  provider.enqueue(ReplyScript()
                       .tool_call(0, "call_1", "vantor_quality_gate", answer.dump())
                       .finish("tool_calls")
                       .done());
  const Json gate = answer_value(host().call("test_host_turn_gate", quality_args(provider)));
  EXPECT_EQ(gate["result"], "judged");
  EXPECT_EQ(gate["effectiveVerdict"], "redo");
  EXPECT_EQ(gate["settlement"], "redo");
  EXPECT_EQ(gate["agentInstruction"], "Key the cache by user id; names are not unique.");
  EXPECT_EQ(gate["releaseText"], "I am checking the cache keys.");
  EXPECT_EQ(feed_kinds(), (std::vector<std::string>{"minted_request", "triage_model_response",
                                                     "quality_gate_release"}));
  EXPECT_EQ(shown_text(), "");  // nothing of the closer reached the window
  EXPECT_EQ(feed_records().back()["delta"]["content"], "I am checking the cache keys.");
}

TEST_F(TurnGateHost, AGateWithoutAKeyReleasesTheCloserUnchanged) {
  LocalLlmProvider provider;
  Json args = quality_args(provider);
  args["apiKey"] = "";
  const Json gate = answer_value(host().call("test_host_turn_gate", args));
  EXPECT_EQ(gate["result"], "skipped");
  EXPECT_EQ(gate["releaseText"], kGateCloser);
  EXPECT_EQ(feed_kinds(), std::vector<std::string>{"quality_gate_release"});
  EXPECT_TRUE(provider.chat_requests().empty());
}

TEST_F(TurnGateHost, ALongReasoningIsCondensed) {
  LocalLlmProvider provider;
  const Json function{{"name", "vantor_reasoning_condense"},
                      {"arguments", R"({"condensed":"I keyed the cache by user."})"}};
  const Json call{{"id", "call_1"}, {"type", "function"}, {"function", function}};
  const Json message{{"role", "assistant"}, {"content", ""}, {"tool_calls", Json::array({call})}};
  provider.enqueue(ReplyScript::json_reply(
      Json{{"id", "c1"},
           {"object", "chat.completion"},
           {"choices", Json::array({Json{{"index", 0}, {"finish_reason", "tool_calls"}, {"message", message}}})},
           {"usage", {{"prompt_tokens", 3000}, {"completion_tokens", 12}, {"total_tokens", 3012}}}}));
  const Json condensed = answer_value(host().call(
      "test_host_turn_gate", Json{{"gate", "condense"},
                                  {"threadId", "chat-1"},
                                  {"model", "vendor/agent"},
                                  {"apiKey", "key-1"},
                                  {"endpoint", provider.chat_url()},
                                  {"reasoning", std::string(12000, 'r')},
                                  {"reasoningDetails", Json::array({Json{{"type", "reasoning.text"}}})}}));
  EXPECT_EQ(condensed["reasoning"], "I keyed the cache by user.");
  EXPECT_EQ(condensed["reasoningDetails"], Json::array({Json{{"type", "reasoning.text"}}}));
  ASSERT_EQ(condensed["traces"].size(), 1u);
  EXPECT_EQ(condensed["traces"][0]["sideCallTitle"], "REASONING CONDENSE");
  EXPECT_EQ(condensed["usage"]["prompt_tokens"], 3000);
  EXPECT_EQ(provider.chat_requests().at(0).body["messages"][1]["content"], std::string(12000, 'r'));
}

TEST_F(TurnGateHost, ABuildThatPassesLeavesAPassedReceipt) {
  bind_node_project("node -e \"console.log('built ok')\"");
  const Json verified = answer_value(host().call("test_host_turn_gate", verify_args()));
  ASSERT_EQ(verified["receipts"].size(), 1u) << verified.dump();
  const Json& receipt = verified["receipts"][0];
  EXPECT_EQ(receipt["kind"], "automatic_build_check");
  EXPECT_EQ(receipt["status"], "passed");
  EXPECT_EQ(receipt["command"], "npm run build");
  EXPECT_EQ(receipt["ecosystem"], "node");
  EXPECT_EQ(receipt["cwd"], ".");
  EXPECT_EQ(receipt["exitCode"], 0);
  EXPECT_EQ(receipt["summary"], "Automatic build check passed.");
  EXPECT_EQ(receipt["detail"], "");
  EXPECT_NE(receipt["text"].get<std::string>().find("built ok"), std::string::npos) << receipt.dump();

  EXPECT_EQ(notes(), (std::vector<Json>{{{"threadId", "chat-1"}, {"kind", "build_check"}, {"phase", "running"}},
                                        {{"threadId", "chat-1"}, {"kind", "build_check"}, {"phase", "done"}}}));
  bool completion = false;
  for (const Json& line : host().events()) completion = completion || line["event"] == "vantor://terminal-completion";
  EXPECT_TRUE(completion) << "the build's session reported to the window";
}

TEST_F(TurnGateHost, ABuildThatFailsLeavesItsOutputTail) {
  bind_node_project("node -e \"console.error('src/index.js: broken build'); process.exit(2)\"");
  const Json verified = answer_value(host().call("test_host_turn_gate", verify_args()));
  ASSERT_EQ(verified["receipts"].size(), 1u) << verified.dump();
  const Json& receipt = verified["receipts"][0];
  EXPECT_EQ(receipt["status"], "failed");
  EXPECT_NE(receipt["exitCode"], 0);
  EXPECT_FALSE(receipt["exitCode"].is_null());
  EXPECT_EQ(receipt["summary"], "Automatic build check failed.");
  EXPECT_NE(receipt["detail"].get<std::string>().find("broken build"), std::string::npos) << receipt.dump();
  EXPECT_EQ(receipt["detail"], receipt["text"]);
  EXPECT_EQ(notes(), (std::vector<Json>{{{"threadId", "chat-1"}, {"kind", "build_check"}, {"phase", "running"}},
                                        {{"threadId", "chat-1"}, {"kind", "build_check"}, {"phase", "error"}}}));
}

TEST_F(TurnGateHost, NothingToVerifyLeavesNoReceiptAndNoNote) {
  bind_node_project("node -e \"process.exit(0)\"");
  Json no_paths = verify_args();
  no_paths["mutationReceipts"] = Json::array({Json{{"path", "  "}}, Json{{"kind", "edit"}}});
  EXPECT_EQ(answer_value(host().call("test_host_turn_gate", no_paths))["receipts"], Json::array());
  Json unbound = verify_args();
  unbound["threadId"] = "chat-2";
  EXPECT_EQ(answer_value(host().call("test_host_turn_gate", unbound))["receipts"], Json::array());
  EXPECT_TRUE(notes().empty());
}

TEST_F(TurnGateHost, AStopDuringTheBuildEndsTheVerification) {
  bind_node_project("node -e \"setTimeout(() => {}, 60000)\"");
  Json args = verify_args();
  args["stopAfterMs"] = 1500;
  const Json verified = answer_value(host().call("test_host_turn_gate", args));
  EXPECT_EQ(verified["receipts"], Json::array());
  // The running note is closed, and the build's session is gone with the stop.
  EXPECT_EQ(notes(), (std::vector<Json>{{{"threadId", "chat-1"}, {"kind", "build_check"}, {"phase", "running"}},
                                        {{"threadId", "chat-1"}, {"kind", "build_check"}, {"phase", "error"}}}));
  EXPECT_EQ(answer_value(host().call("vantor_list_terminal_sessions")), Json::array());
}

}  // namespace
}  // namespace quorvex::gates
