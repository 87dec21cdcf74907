// The mise-en-place side call and its inspect bookend in this process, against the scripted
// provider on 127.0.0.1 and a real chat folder: the answers a model gives (usable, malformed, an
// error, silence past the start time-out) and a stop; the gates before any request; the bookend's
// round over real files.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "agent/dispatch/dispatch_round_fixture.h"
#include "agent/loop/mise/mise_side_call.h"
#include "http/transfer_loop.h"
#include "testing/local_llm_provider.h"
#include "records/record_json.h"

namespace quorvex::host_turn {
namespace {

using quorvex::testing::ReplyScript;

constexpr const char* kKey = "sk-mise-secret-0123456789";
const std::string kLongMessage =
    "Please add a settings page to the shop that lets the user change the currency and the language, "
    "matching the look of the checkout page.";

ReplyScript mise_reply(const Json& arguments) {
  const std::string text = arguments.dump();
  return ReplyScript()
      .tool_call(0, "call_m", "agent_mise_en_place", text.substr(0, 10))
      .tool_call(0, "", "", text.substr(10))
      .finish("tool_calls")
      .usage({{"prompt_tokens", 50}, {"completion_tokens", 7}, {"total_tokens", 57}})
      .done();
}

class MiseSideCall : public dispatch::testing::DispatchRoundTest {
 protected:
  MiseSideCall() {
    world_.thread_id = "chat-1";
    world_.turn_id = "turn-1";
    world_.model = "local/mise";
    world_.api_key = kKey;
    world_.provider = "openai_compatible";
    world_.endpoint = provider_.base_url();
    world_.messages = {llm::new_chat_message("system", "You are the coding agent."),
                       llm::new_chat_message("assistant", "Earlier I built the checkout page."),
                       llm::new_chat_message("user", kLongMessage)};
  }

  tools::AgentToolHost tool_host() {
    tools::AgentToolHost made = host();
    made.provider.transfers = loop_.client();
    return made;
  }

  MiseSideCallResult call(const std::string& text, std::optional<std::chrono::milliseconds> stall = std::nullopt) {
    std::function<runtime::Task<MiseSideCallResult>()> make = [&]() {
      MiseSideCallInput input{agent_, text, "main", records::window_turn_policy(), std::nullopt, world_, cancel_};
      input.session_id = "coding_s1";
      input.stall_limit = stall;
      return run_mise_side_call(std::move(input));
    };
    return runtime::testing::run_task<MiseSideCallResult>(runtime_, make, std::chrono::seconds(30));
  }

  InspectBookendResult bookend(std::vector<std::string> paths) {
    std::function<runtime::Task<InspectBookendResult>()> make = [&]() {
      InspectBookendInput input{agent_,
                                "",
                                "chat-1",
                                records::window_turn_policy(),
                                "main",
                                std::nullopt,
                                cancel_,
                                world_,
                                turn::ToolExchangeRecords{turn_messages_, calls_by_id_, called_with_parsed_calls_,
                                                          compacted_groups_},
                                paths};
      input.session_id = "coding_s1";
      return build_inspect_bookend(std::move(input));
    };
    return runtime::testing::run_task<InspectBookendResult>(runtime_, make, std::chrono::seconds(30));
  }

  std::vector<Json> feed(const std::string& kind) {
    std::vector<Json> out;
    for (const auto& [event, payload] : events_->sent()) {
      if (event == "vantor://host-turn-feed" && payload["delta"].value("kind", "") == kind) out.push_back(payload);
    }
    return out;
  }

  quorvex::testing::LocalLlmProvider provider_;
  http::TransferLoop loop_;
  tools::AgentToolHost agent_ = tool_host();
  turn::TurnWorld world_;
  // The turn's own messages and wires, which the bookend's round joins.
  std::vector<llm::ProviderChatMessage> turn_messages_;
  turn::CallsById calls_by_id_;
  std::vector<std::string> called_with_parsed_calls_;
  turn::CompactedGroups compacted_groups_;
  runtime::CancellationToken cancel_;
};

TEST_F(MiseSideCall, AUsableAnswerWithFilesToLoad) {
  const auto folder = bind_chat("chat-1", "shop");
  dispatch::testing::put(folder / "src" / "checkout.css", ".checkout { color: teal; }\n");
  provider_.enqueue(mise_reply({{"user_expects", " A settings page. "},
                                {"ui_work", "Existing Styles"},
                                {"files_to_load", {"src\\checkout.css", "src/checkout.css", " "}}}));
  const MiseSideCallResult result = call(kLongMessage);
  ASSERT_TRUE(std::holds_alternative<MiseOutcome>(result)) << result.index();
  const MiseOutcome& outcome = std::get<MiseOutcome>(result);
  const Json trace = records::to_json_value(outcome.trace);
  EXPECT_EQ(outcome.answer.user_expects, "A settings page.");
  EXPECT_EQ(outcome.answer.ui_work, MiseUiWork::Existing);
  EXPECT_EQ(outcome.answer.files_to_load, (std::vector<std::string>{"src/checkout.css"}));
  EXPECT_EQ(outcome.usage.total_tokens, 57u);
  EXPECT_EQ(trace["actor"], "mise");
  EXPECT_EQ(trace["messageCount"], 4);
  EXPECT_EQ(trace["response"]["usage"]["total_tokens"], 57);
  EXPECT_EQ(trace["content"], trace["response"]["tool_calls"][0]["function"]["arguments"]);
  EXPECT_FALSE(trace.dump().find(kKey) != std::string::npos);

  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  const Json& body = requests[0].body;
  EXPECT_EQ(body["model"], "local/mise");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["tool_choice"], (Json{{"type", "function"}, {"function", {{"name", "agent_mise_en_place"}}}}));
  EXPECT_EQ(body["tools"][0]["function"]["parameters"]["required"].size(), 3u);
  ASSERT_EQ(body["messages"].size(), 4u);
  EXPECT_EQ(body["messages"][1]["role"], "system");
  EXPECT_NE(body["messages"][1]["content"].get<std::string>().find("ATTACHED FOLDER: shop (read+write)"),
            std::string::npos)
      << body["messages"][1].dump();
  EXPECT_NE(body["messages"][1]["content"].get<std::string>().find("/src (1 file)"), std::string::npos)
      << body["messages"][1]["content"].get<std::string>();
  EXPECT_EQ(body["messages"][2], (Json{{"role", "assistant"}, {"content", "Earlier I built the checkout page."}}));
  EXPECT_EQ(body["messages"][3], (Json{{"role", "user"}, {"content", kLongMessage}}));
  EXPECT_EQ(requests[0].header("authorization"), std::string("Bearer ") + kKey);

  // The window heard once that the side call's model began to answer.
  std::vector<Json> proofs;
  for (int i = 0; i < 200 && proofs.empty(); ++i) {
    proofs = feed("mise_proof");
    if (proofs.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(proofs.size(), 1u);
  EXPECT_EQ(proofs[0]["sessionId"], "coding_s1");
  EXPECT_EQ(proofs[0]["turnId"], "turn-1");
  EXPECT_EQ(proofs[0]["delta"], (Json{{"kind", "mise_proof"}, {"triageMode", "mise"}, {"mode", "human"}}));
}

TEST_F(MiseSideCall, AnEmptyFolderAsksForNoFiles) {
  bind_chat("chat-1", "empty");
  provider_.enqueue(mise_reply({{"user_expects", "A page."}, {"ui_work", "new"}, {"files_to_load", {"a.js"}}}));
  const MiseSideCallResult result = call(kLongMessage);
  ASSERT_TRUE(std::holds_alternative<MiseOutcome>(result));
  EXPECT_TRUE(std::get<MiseOutcome>(result).answer.files_to_load.empty());
  const Json body = provider_.chat_requests().at(0).body;
  EXPECT_FALSE(body["tools"][0]["function"]["parameters"]["properties"].contains("files_to_load"));
  EXPECT_EQ(body["messages"].size(), 3u);  // instruction, assistant reply, user
  EXPECT_EQ(records::to_json_value(std::get<MiseOutcome>(result).trace)["messageCount"], 3);
}

TEST_F(MiseSideCall, AnswersWithoutAUsableCallLeaveAFailedTrace) {
  bind_chat("chat-1", "shop");
  struct Case {
    const char* name;
    ReplyScript reply;
    std::string error;  // its beginning
  };
  const std::vector<Case> cases = {
      {"text instead of a call", ReplyScript().text("I think the user wants a page.").finish("stop").done(),
       "mise tool_choice miss: no tool call"},
      {"broken arguments", ReplyScript().tool_call(0, "c", "agent_mise_en_place", "{\"user_expects\":").finish("tool_calls").done(),
       "mise tool arguments parse failed: "},
      {"empty arguments", ReplyScript().tool_call(0, "c", "agent_mise_en_place", " ").finish("tool_calls").done(),
       "mise tool call had empty arguments"},
      {"provider error", ReplyScript::http_error(500, R"({"error":{"message":"down for a moment"}})"), ""},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    provider_.enqueue(c.reply);
    const MiseSideCallResult result = call(kLongMessage);
    ASSERT_TRUE(std::holds_alternative<MiseFailed>(result)) << c.name << " " << result.index();
    const Json trace = records::to_json_value(std::get<MiseFailed>(result).trace);
    const std::string error = trace["error"];
    if (c.error.empty()) {
      EXPECT_NE(error.find("500"), std::string::npos) << error;
    } else {
      EXPECT_TRUE(error.starts_with(c.error)) << c.name << " " << error;
    }
    EXPECT_EQ(trace["response"]["error"], error) << c.name;
    EXPECT_EQ(trace["content"], "") << c.name;
    EXPECT_EQ(provider_.chat_requests().size(), ++sent) << c.name << ": one request, never retried";
  }
}

TEST_F(MiseSideCall, AModelThatNeverStartsIsAProofOfLifeTimeout) {
  bind_chat("chat-1", "shop");
  provider_.enqueue(ReplyScript().stall_before_head());
  const MiseSideCallResult result = call(kLongMessage, std::chrono::milliseconds(200));
  ASSERT_TRUE(std::holds_alternative<MiseFailed>(result)) << result.index();
  EXPECT_EQ(records::to_json_value(std::get<MiseFailed>(result).trace)["error"], "mise proof-of-life timeout");
  EXPECT_TRUE(feed("mise_proof").empty());
}

TEST_F(MiseSideCall, AStopEndsTheCallWithoutATrace) {
  bind_chat("chat-1", "shop");
  provider_.enqueue(ReplyScript().stall_before_head());
  std::thread stopper([this] {
    for (int i = 0; i < 2000 && provider_.chat_requests().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel_.cancel();
  });
  const MiseSideCallResult result = call(kLongMessage);
  stopper.join();
  ASSERT_TRUE(std::holds_alternative<std::string>(result)) << result.index();
  EXPECT_EQ(std::get<std::string>(result), "cancelled");

  // Found stopped before it starts: no request either.
  EXPECT_EQ(std::get<std::string>(call(kLongMessage)), "cancelled");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

TEST_F(MiseSideCall, GatesBeforeAnyRequest) {
  bind_chat("chat-1", "shop");
  // 99 and 100 characters once trimmed, counted as characters (each "é" is two bytes).
  const std::string ninety_nine = "  " + std::string(49, 'a') + [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xC3\xA9";
    return s;
  }() + "  ";
  EXPECT_TRUE(std::holds_alternative<MiseSkipped>(call(ninety_nine)));
  EXPECT_TRUE(provider_.chat_requests().empty());
  provider_.enqueue(mise_reply({{"user_expects", "x"}, {"ui_work", "both"}}));
  EXPECT_TRUE(std::holds_alternative<MiseOutcome>(call(ninety_nine + "b")));
  EXPECT_EQ(provider_.chat_requests().size(), 1u);

  world_.model = " ";
  const MiseSideCallResult unrunnable = call(kLongMessage);
  ASSERT_TRUE(std::holds_alternative<std::string>(unrunnable));
  EXPECT_EQ(std::get<std::string>(unrunnable), "No runnable LLM provider for mise side call.");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

TEST_F(MiseSideCall, TheBookendSeatsTheFilesItRead) {
  const auto folder = bind_chat("chat-1", "shop");
  dispatch::testing::put(folder / "src" / "checkout.css", ".checkout { color: teal; }\n");
  dispatch::testing::put(folder / "src" / "cart.js", "export const cart = [];\n");
  const std::size_t before = world_.messages.size();
  const InspectBookendResult added = bookend({"src/checkout.css", " src/cart.js ", "src/checkout.css"});
  ASSERT_TRUE(std::holds_alternative<bool>(added)) << std::get<std::string>(added);
  EXPECT_TRUE(std::get<bool>(added));
  ASSERT_EQ(world_.messages.size(), before + 2);
  const llm::ProviderChatMessage& asked = world_.messages[before];
  EXPECT_EQ(asked.role, "assistant");
  ASSERT_TRUE(asked.tool_calls && asked.tool_calls->size() == 1u);
  EXPECT_EQ((*asked.tool_calls)[0].id, "call_mise_inspect");
  EXPECT_EQ((*asked.tool_calls)[0].function.name, "workspace_read_files");
  EXPECT_EQ((*asked.tool_calls)[0].function.arguments, R"({"paths":["src/checkout.css","src/cart.js"]})");
  const llm::ProviderChatMessage& read = world_.messages[before + 1];
  EXPECT_EQ(read.role, "tool");
  EXPECT_EQ(read.tool_call_id, "call_mise_inspect");
  EXPECT_NE(read.content.find(".checkout { color: teal; }"), std::string::npos) << read.content;
  EXPECT_NE(read.content.find("export const cart = [];"), std::string::npos) << read.content;
  ASSERT_TRUE(read.metadata.has_value());
  EXPECT_TRUE(read.metadata->contains("/src/checkout.css")) << read.metadata->dump();

  // The same round is among the turn's own messages, with its wire, for the requests after the first.
  ASSERT_EQ(turn_messages_.size(), 2u);
  ASSERT_TRUE(turn_messages_[0].tool_calls && turn_messages_[0].tool_calls->size() == 1u);
  EXPECT_EQ((*turn_messages_[0].tool_calls)[0].function.arguments, (*asked.tool_calls)[0].function.arguments);
  EXPECT_EQ(turn_messages_[1].content, read.content);
  EXPECT_EQ(turn_messages_[1].metadata, read.metadata);
  EXPECT_TRUE(calls_by_id_.contains("call_mise_inspect"));

  const std::vector<Json> shown = feed("mise_inspect");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["delta"]["status"], "running");
  EXPECT_EQ(shown[1]["delta"]["status"], "done");
  EXPECT_EQ(shown[1]["delta"]["events"].size(), 1u);
  EXPECT_EQ(shown[1]["sessionId"], "coding_s1");
  EXPECT_TRUE(feed("tool_results").empty());
}

TEST_F(MiseSideCall, TheBookendAddsNothingItCouldNotRead) {
  bind_chat("chat-1", "shop");
  const std::size_t before = world_.messages.size();
  struct Case {
    const char* name;
    std::vector<std::string> paths;
  };
  for (const Case& c : std::vector<Case>{{"no paths", {" ", ""}}, {"missing file", {"src/none.css"}}}) {
    const InspectBookendResult added = bookend(c.paths);
    ASSERT_TRUE(std::holds_alternative<bool>(added)) << c.name;
    EXPECT_FALSE(std::get<bool>(added)) << c.name;
    EXPECT_EQ(world_.messages.size(), before) << c.name;
    EXPECT_TRUE(turn_messages_.empty()) << c.name;
  }
  cancel_.cancel();
  const InspectBookendResult stopped = bookend({"src/none.css"});
  ASSERT_TRUE(std::holds_alternative<std::string>(stopped));
  EXPECT_EQ(std::get<std::string>(stopped), "cancelled");
}

}  // namespace
}  // namespace quorvex::host_turn
