// The model calls of a Lite job against a provider on 127.0.0.1: the intent call, the proxy turn and
// the handback audit, each with its attempts, its request and the wake it files in the job table.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "brain/history_stores.h"
#include "brain/turn_upsert.h"
#include "http/transfer_loop.h"
#include "llm/structured_completion.h"
#include "llm/structured_output.h"
#include "orchestrator/lite/lite_handback_audit.h"
#include "orchestrator/lite/lite_handback_terms.h"
#include "orchestrator/lite/lite_intent_call.h"
#include "orchestrator/lite/lite_prompts.h"
#include "orchestrator/lite/lite_proxy_turn.h"
#include "orchestrator/lite/lite_wakes.h"
#include "orchestrator/table/job_baselines.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "paths/brain_paths.h"
#include "runtime/run_task.h"
#include "testing/file_text.h"
#include "testing/local_llm_provider.h"
#include "testing/recorded_events.h"
#include "testing/script_hash.h"
#include "testing/side_call_fixture.h"
#include "testing/temp_data_home.h"

namespace quorvex::orchestrator::lite {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::forced_tool_reply;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::RecordedEvents;
using quorvex::testing::ReplyScript;
using quorvex::testing::write_text;

constexpr const char* kJob = "lite-job-1";
constexpr const char* kChat = "chat-1";
constexpr const char* kReceiptPath = "_RoduzazedHandback/20261220T060000Z-lite-job-1.md";

const Json kUsage1 = {{"prompt_tokens", 11}, {"completion_tokens", 2}, {"total_tokens", 13}, {"cost", 0.5}};
const Json kUsage2 = {{"prompt_tokens", 30}, {"completion_tokens", 5}, {"total_tokens", 35}, {"cost", 0.25}};

std::string intent_arguments(const std::string& outcome, const std::string& trigger, const std::string& receipt) {
  return Json{{"outcome_intent", outcome}, {"handback_trigger", trigger}, {"receipt_must_contain", receipt}}.dump();
}

std::string audit_arguments(const std::string& verdict, const std::string& why, const std::string& focus = "") {
  return Json{{"verdict", verdict}, {"why", why}, {"focus", focus}, {"gaps", ""}, {"wall", ""}}.dump();
}

// A streamed reply: assistant content and, optionally, tool calls.
ReplyScript streamed(const std::string& content, std::vector<std::pair<std::string, std::string>> calls = {},
                     const Json& usage = kUsage2) {
  ReplyScript script;
  if (!content.empty()) script.text(content);
  for (std::size_t index = 0; index < calls.size(); ++index) {
    script.tool_call(static_cast<std::uint32_t>(index), "call_" + std::to_string(index), calls[index].first,
                     calls[index].second);
  }
  script.finish(calls.empty() ? "stop" : "tool_calls").usage(usage).done();
  return script;
}

class LiteCallsTest : public ::testing::Test {
 protected:
  LiteCallsTest() {
    root_ = fs::canonical(home_.path()) / "project";
    fs::create_directories(root_);
    orchestrator::table::register_orchestrator_job(context_, {kJob, "", root_.string(), std::nullopt, "vantor_host", "lite"});
    orchestrator::table::bind_orchestrator_job_thread(context_, kJob, kChat);
  }

  LiteCallScope scope(std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    LiteCallScope made{context_};
    made.job_id = kJob;
    made.thread_id = kChat;
    made.project_folder = root_.string();
    made.settings = llm::new_roduzazed_llm_settings("sk-lite-secret", "vendor/lite", provider_.base_url(),
                                                    "https://quorvex.test");
    made.halt = halt_;
    made.provider.transfers = loop_.client();
    made.retry.pause = pause;
    return made;
  }

  LiteStanding standing() {
    LiteStanding made;
    made.briefing = "  finish the login form  ";
    made.receipt_path = kReceiptPath;
    return made;
  }

  template <class T>
  T run(std::function<runtime::Task<T>()> task) {
    return runtime::testing::run_task<T>(runtime_, std::move(task), std::chrono::seconds(60));
  }

  std::vector<orchestrator::table::WakeRecord> wakes() { return orchestrator::table::orchestrator_job_wakes(controller_, kJob); }

  // Cancels the halt token once the provider has received `requests` chat requests.
  std::jthread halt_after(std::size_t requests) {
    return std::jthread([this, requests] {
      provider_.wait_for_chat_requests(requests);
      halt_.cancel();
    });
  }

  void store_turn(const std::string& id, const std::string& user, const std::string& reply) {
    Json turn = {{"id", id},
                 {"startedAt", "2026-12-20T06:00:00Z"},
                 {"completedAt", "2026-12-20T06:01:00Z"},
                 {"userMessage", {{"role", "user"}, {"content", user}}},
                 {"rawEvents",
                  {{{"id", id + "-u"}, {"type", "message"}, {"role", "user"}, {"content", user}},
                   {{"id", id + "-a"}, {"type", "message"}, {"role", "assistant"}, {"content", reply}}}}};
    auto file = paths::workspace_history_db_path_for_root(home_.app_paths(), root_);
    ASSERT_TRUE(file.ok()) << file.error();
    auto store = stores_.open(*file);
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(brain::upsert_brain_turn(**store, kChat, turn).ok());
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  quorvex::testing::TempDataHome home_;
  brain::HistoryStores stores_;
  runtime::Runtime runtime_;
  orchestrator::table::OrchestratorHostController controller_;
  RecordedEvents events_;
  orchestrator::table::ControllerContext context_{controller_, events_, &stores_, &home_.app_paths(), nullptr, &runtime_};
  runtime::CancellationToken halt_;
  fs::path root_;
};

// ---- The two attempt procedures -------------------------------------------------------------

// The scope and the tool name are given as temporaries that are gone before the task first runs.
TEST_F(LiteCallsTest, CallsCopyTheirScopeBeforeTheyRun) {
  provider_.enqueue(ReplyScript::json_reply(
      forced_tool_reply("roduzazed_lite_intent", intent_arguments("A form", "Hand back when done.", "X"))));
  provider_.enqueue(streamed("Next move."));
  auto structured = run<Result<llm::StructuredCompletion<records::IntentMint>>>([&] {
    return run_structured_tool_call<records::IntentMint>(
        scope(), {llm::new_chat_message("user", "mint")}, std::string("roduzazed_lite_intent"), intent_mint_schema(),
        0.2, [](const Json& reply) {
          return llm::parse_structured_output<records::IntentMint>(
              reply, [](std::string_view text) { return records::read_intent_mint_reply(text); });
        });
  });
  ASSERT_TRUE(structured.ok()) << structured.error();
  EXPECT_EQ(structured->reply.outcome_intent, "A form");
  EXPECT_EQ(structured->model, "vendor/served");
  auto streamed_reply = run<Result<llm::StreamedCompletion>>([&] {
    return run_streaming_tool_call(scope(), {llm::new_chat_message("user", "next?")}, {mark_delivered_tool()},
                                   Json("auto"), 0.35);
  });
  ASSERT_TRUE(streamed_reply.ok()) << streamed_reply.error();
  EXPECT_EQ(streamed_reply->content, "Next move.");
  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body["tools"][0]["function"]["name"], "roduzazed_lite_intent");
  EXPECT_EQ(sent[1].body["tools"][0]["function"]["name"], "mark_outcome_as_fully_delivered");
}

// ---- The intent call ---------------------------------------------------------------------------

TEST_F(LiteCallsTest, IntentRetriedOnceFilesOneOkWakeAndStoresTheTerms) {
  provider_.enqueue(ReplyScript::http_error(500, R"({"error":"busy"})"));
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "roduzazed_lite_intent",
      intent_arguments("  A login page that signs users in  ", " Hand back when /login works. ", " The route. "),
      kUsage2)));
  LiteStanding terms = standing();
  auto minted = run<Result<records::IntentMint>>(
      [&] { return run_lite_intent_stage(scope(), terms, "  User:\nBuild a login page  "); });
  ASSERT_TRUE(minted.ok()) << minted.error();
  EXPECT_EQ(minted->outcome_intent, "A login page that signs users in");

  EXPECT_EQ(terms.outcome_intent, "A login page that signs users in");
  EXPECT_EQ(terms.handback_trigger, "Hand back when /login works.");
  EXPECT_EQ(terms.receipt_must_contain, "The route.");
  EXPECT_EQ(terms.usage.prompt_tokens, 30u) << "the usage of the reply that succeeded";
  EXPECT_DOUBLE_EQ(terms.usage.cost, 0.25);
  auto job = orchestrator::table::orchestrator_job_record(controller_, kJob);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->outcome_intent, "A login page that signs users in");
  EXPECT_EQ(job->handback_trigger, "Hand back when /login works.");
  EXPECT_EQ(job->receipt_must_contain, "The route.");
  EXPECT_EQ(job->receipt_path, kReceiptPath);
  EXPECT_EQ(job->briefing, "finish the login form");

  const auto filed = wakes();
  ASSERT_EQ(filed.size(), 1u) << "the running wake is replaced, not added to";
  const orchestrator::table::WakeRecord& wake = filed[0];
  EXPECT_EQ(wake.actor, "lite_intent");
  EXPECT_EQ(wake.result, "ok");
  EXPECT_EQ(wake.model, "vendor/lite");
  EXPECT_EQ(wake.usage.prompt_tokens, 30u);
  EXPECT_EQ(wake.coding_thread_id, kChat);
  EXPECT_EQ(wake.result_summary, "A login page that signs users in");
  EXPECT_EQ(wake.structured_output, lite_intent_json(*minted));
  EXPECT_FALSE(wake.raw_structured_content.empty());
  EXPECT_FALSE(wake.error);
  const auto announced = events_.named(orchestrator::table::kOrchestratorWakeEvent);
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[0]["result"], "running");
  EXPECT_EQ(announced[1]["result"], "ok");

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  const Json& body = sent[1].body;
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["temperature"], 0.2);
  EXPECT_EQ(body["tools"][0]["function"]["name"], "roduzazed_lite_intent");
  EXPECT_EQ(body["tools"][0]["function"]["description"], "Emit the result. No commentary.");
  EXPECT_EQ(body["tools"][0]["function"]["parameters"], intent_mint_schema());
  EXPECT_EQ(body["tool_choice"]["function"]["name"], "roduzazed_lite_intent");
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["messages"][0]["content"], lite_intent_system_text());
  EXPECT_EQ(body["messages"][1]["content"], intent_mint_prompt("finish the login form", "User:\nBuild a login page"));
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer sk-lite-secret");
}

TEST_F(LiteCallsTest, IntentSystemTextIsExact) {
  const std::string_view text = lite_intent_system_text();
  EXPECT_EQ(text.size(), 2446u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);
  EXPECT_EQ(quorvex::testing::script_hash(std::string(text)), "'sha256-s2ABTl2sxNLr0RW0KpCkRtnKjL/gbq1Wh39ps5M2beo='");
  EXPECT_TRUE(text.starts_with("The user just handed this chat to Roduzazed."));
  EXPECT_TRUE(text.ends_with("Choose the smallest stop that still honors why the chat started."));
}

TEST_F(LiteCallsTest, IntentMintedTermsThatComeBackEmpty) {
  struct Case {
    const char* name;
    std::string briefing;
    std::string arguments;
    std::string error;  // empty: minted
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"an empty outcome takes the briefing", " finish the form ", intent_arguments(" ", "Hand back when done.", "X"),
       "", "finish the form"},
      {"an empty trigger", "finish the form", intent_arguments("A form", "  ", "X"),
       std::string(kIntentNotMintedError), ""},
      {"an empty outcome and no briefing", "", intent_arguments("", "Hand back when done.", "X"),
       std::string(kIntentNotMintedError), ""},
  };
  for (const Case& c : cases) {
    LocalLlmProvider provider;
    provider.enqueue(ReplyScript::json_reply(forced_tool_reply("roduzazed_lite_intent", c.arguments)));
    LiteCallScope call = scope();
    call.settings.base_url = provider.base_url();
    LiteStanding terms = standing();
    terms.briefing = c.briefing;
    auto minted = run<Result<records::IntentMint>>(
        [&] { return run_lite_intent_stage(call, terms, "User:\nBuild a form"); });
    if (c.error.empty()) {
      ASSERT_TRUE(minted.ok()) << c.name << ": " << minted.error();
      EXPECT_EQ(terms.outcome_intent, c.outcome) << c.name;
    } else {
      ASSERT_FALSE(minted.ok()) << c.name;
      EXPECT_EQ(minted.error(), c.error) << c.name;
      EXPECT_EQ(terms.handback_trigger, "") << c.name << ": nothing minted into the standing";
    }
    ASSERT_FALSE(wakes().empty());
    EXPECT_EQ(wakes().back().result, "ok") << c.name << ": the call itself succeeded";
  }
}

TEST_F(LiteCallsTest, IntentWithoutConversationOrBriefingAsksNothing) {
  LiteStanding terms = standing();
  terms.briefing = " \n ";
  auto minted = run<Result<records::IntentMint>>([&] { return run_lite_intent_stage(scope(), terms, "  "); });
  ASSERT_FALSE(minted.ok());
  EXPECT_EQ(minted.error(), kIntentNeedsInputError);
  EXPECT_TRUE(provider_.chat_requests().empty());
  EXPECT_TRUE(wakes().empty());
}

TEST_F(LiteCallsTest, IntentFinalErrorReturnsAtOnce) {
  provider_.enqueue(ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));
  LiteStanding terms = standing();
  // The pause between attempts is an hour: waiting it would time the test out.
  auto minted = run<Result<records::IntentMint>>(
      [&] { return run_lite_intent_stage(scope(std::chrono::hours(1)), terms, "User:\nhi"); });
  ASSERT_FALSE(minted.ok());
  EXPECT_TRUE(llm::is_non_retryable_provider_error(minted.error())) << minted.error();
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  ASSERT_EQ(wakes().size(), 1u);
  EXPECT_EQ(wakes()[0].result, "failed");
  EXPECT_EQ(wakes()[0].error, minted.error());
  EXPECT_EQ(wakes()[0].usage, llm::LlmUsage{});
}

TEST_F(LiteCallsTest, IntentHaltedDuringThePauseIsStopped) {
  provider_.enqueue(ReplyScript::http_error(503, "busy"));
  std::jthread halting = halt_after(1);
  LiteStanding terms = standing();
  auto minted = run<Result<records::IntentMint>>(
      [&] { return run_lite_intent_stage(scope(std::chrono::hours(1)), terms, "User:\nhi"); });
  ASSERT_FALSE(minted.ok());
  EXPECT_EQ(minted.error(), "stopped");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  ASSERT_EQ(wakes().size(), 1u);
  EXPECT_EQ(wakes()[0].result, "failed") << "a stopped Lite call is recorded as failed";
  EXPECT_EQ(wakes()[0].error, "stopped");
}

TEST_F(LiteCallsTest, IntentUnreadableRepliesFailWithTheFinishReason) {
  Json unreadable = ReplyScript::chat_completion_json("no json here");
  unreadable["choices"][0]["finish_reason"] = 7;
  for (int attempt = 0; attempt < 3; ++attempt) provider_.enqueue(ReplyScript::json_reply(unreadable));
  LiteStanding terms = standing();
  auto minted = run<Result<records::IntentMint>>([&] { return run_lite_intent_stage(scope(), terms, "User:\nhi"); });
  ASSERT_FALSE(minted.ok());
  EXPECT_TRUE(minted.error().starts_with("invalid structured output: ")) << minted.error();
  EXPECT_TRUE(minted.error().ends_with(" (finish_reason=missing)")) << minted.error();
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
}

// A provider that accepts the request and never answers: every attempt gives up at its limit, and
// the call reports the time-out instead of holding the job.
TEST_F(LiteCallsTest, IntentAttemptsThatGetNoAnswerTimeOut) {
  provider_.set_chooser([](const quorvex::testing::ProviderRequest&) { return ReplyScript().stall_before_head(); });
  LiteCallScope call = scope();
  call.attempt_time_limit = std::chrono::milliseconds(200);
  LiteStanding terms = standing();
  auto minted = run<Result<records::IntentMint>>([&] { return run_lite_intent_stage(call, terms, "User:\nhi"); });
  ASSERT_FALSE(minted.ok());
  EXPECT_EQ(minted.error(), "vantor.provider_timeout:OpenAI-compatible endpoint did not answer within 0.2s.");
  EXPECT_EQ(provider_.chat_requests().size(), 3u) << "a time-out is retried like any passing failure";
  ASSERT_EQ(wakes().size(), 1u);
  EXPECT_EQ(wakes()[0].result, "failed");
  EXPECT_EQ(wakes()[0].error, minted.error());
}

// ---- The proxy turn ----------------------------------------------------------------------------

TEST_F(LiteCallsTest, ProxyInstructionFromTheReplyWithTheChatAsItStands) {
  store_turn("turn-1", "Build a login page", "Which framework?");
  provider_.enqueue(streamed("  Use the router you have; add /login.  "));
  LiteStanding terms = standing();
  terms.outcome_intent = "A login page";
  auto decided = run<Result<LiteProxyDecision>>([&] { return run_lite_proxy_turn(scope(), terms); });
  ASSERT_TRUE(decided.ok()) << decided.error();
  EXPECT_EQ(decided->instruction, "Use the router you have; add /login.");
  EXPECT_FALSE(decided->delivered_summary);
  EXPECT_EQ(decided->usage.prompt_tokens, 30u);

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["temperature"], 0.35);
  EXPECT_EQ(body["tool_choice"], "auto");
  EXPECT_EQ(body["tools"], Json::array({mark_delivered_tool()}));
  ASSERT_EQ(body["messages"].size(), 3u);
  EXPECT_EQ(body["messages"][0]["content"], assistant_system_prompt(false));
  EXPECT_EQ(body["messages"][1]["role"], "system");
  EXPECT_EQ(body["messages"][1]["content"], lite_standing_block(terms));
  EXPECT_EQ(body["messages"][2]["role"], "user");
  EXPECT_EQ(body["messages"][2]["content"],
            "━━━ THIS THREAD ━━━\n\n[USER]\nBuild a login page\n\n[CODINGAGENT]\nWhich framework?\n\n" +
                std::string(first_instruction_rule(false)));

  ASSERT_EQ(wakes().size(), 1u);
  EXPECT_EQ(wakes()[0].actor, "lite_proxy");
  EXPECT_EQ(wakes()[0].result, "ok");
  EXPECT_EQ(wakes()[0].result_summary, "Use the router you have; add /login.");
  EXPECT_TRUE(wakes()[0].tool_calls.empty());
  EXPECT_FALSE(wakes()[0].structured_output);
}

TEST_F(LiteCallsTest, ProxyDeliveryStandsOnlyWithTheReceipt) {
  const std::string rewrite = receipt_instruction(kReceiptPath, "The route.");
  struct Case {
    const char* name;
    std::string receipt;  // "-": no file; "dir": a folder
    std::string content;
    std::vector<std::pair<std::string, std::string>> calls;
    std::string instruction;
    std::optional<std::string> summary;
  };
  const std::vector<Case> cases = {
      {"delivered with the receipt", "# Done", "Ignored words.",
       {{"mark_outcome_as_fully_delivered", R"({"summary":"  Login works.  "})"}}, "", "Login works."},
      {"the name with blanks", "# Done", "", {{"  mark_outcome_as_fully_delivered ", R"({"summary":"ok"})"}}, "",
       "ok"},
      {"another spelling is ignored", "# Done", "Keep going.",
       {{"Mark_Outcome_As_Fully_Delivered", R"({"summary":"ok"})"}}, "Keep going.", std::nullopt},
      {"only the first of two calls", "# Done", "",
       {{"mark_outcome_as_fully_delivered", R"({"summary":"first"})"},
        {"mark_outcome_as_fully_delivered", R"({"summary":"second"})"}},
       "", "first"},
      {"a blank summary", "# Done", "", {{"mark_outcome_as_fully_delivered", R"({"summary":"   "})"}}, "",
       "Outcome Intent delivered."},
      {"unreadable arguments", "# Done", "", {{"mark_outcome_as_fully_delivered", R"({"summary":)"}}, "",
       "Outcome Intent delivered."},
      {"no receipt", "-", "", {{"mark_outcome_as_fully_delivered", R"({"summary":"ok"})"}}, rewrite, std::nullopt},
      {"an empty receipt", "", "", {{"mark_outcome_as_fully_delivered", R"({"summary":"ok"})"}}, rewrite,
       std::nullopt},
      {"a folder for a receipt", "dir", "", {{"mark_outcome_as_fully_delivered", R"({"summary":"ok"})"}}, rewrite,
       std::nullopt},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "_RoduzazedHandback");
    if (c.receipt == "dir") {
      fs::create_directories(root_ / kReceiptPath);
    } else if (c.receipt != "-") {
      write_text(root_ / kReceiptPath, c.receipt);
    }
    provider_.enqueue(streamed(c.content, c.calls));
    LiteStanding terms = standing();
    terms.receipt_must_contain = " The route. ";
    auto decided = run<Result<LiteProxyDecision>>([&] { return run_lite_proxy_turn(scope(), terms); });
    ASSERT_TRUE(decided.ok()) << c.name << ": " << decided.error();
    EXPECT_EQ(decided->instruction, c.instruction) << c.name;
    EXPECT_EQ(decided->delivered_summary, c.summary) << c.name;
    const orchestrator::table::WakeRecord wake = wakes().back();
    EXPECT_EQ(wake.result_summary, c.summary ? *c.summary : c.instruction) << c.name;
    EXPECT_EQ(wake.tool_calls.size(), c.calls.size()) << c.name;
  }
  EXPECT_EQ(rewrite,
            "Write the Roduzazed handback receipt to `" + std::string(kReceiptPath) +
                "`. Create `_RoduzazedHandback` if it does not exist. The file must contain:\n\nThe route.\n\n"
                "That path is the handback. Do not put the receipt anywhere else.");
}

TEST_F(LiteCallsTest, ProxyStreamRetriedOnceThenAFinalError) {
  provider_.enqueue(ReplyScript::http_error(502, "bad gateway"));
  provider_.enqueue(streamed("Next move.", {}, kUsage1));
  auto decided = run<Result<LiteProxyDecision>>([&] { return run_lite_proxy_turn(scope(), standing()); });
  ASSERT_TRUE(decided.ok()) << decided.error();
  EXPECT_EQ(decided->instruction, "Next move.");
  ASSERT_EQ(wakes().size(), 1u);
  EXPECT_EQ(wakes()[0].result, "ok");
  EXPECT_EQ(wakes()[0].usage.prompt_tokens, 11u);

  provider_.enqueue(ReplyScript::http_error(403, R"({"error":{"message":"forbidden"}})"));
  auto refused =
      run<Result<LiteProxyDecision>>([&] { return run_lite_proxy_turn(scope(std::chrono::hours(1)), standing()); });
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(llm::is_non_retryable_provider_error(refused.error())) << refused.error();
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  ASSERT_EQ(wakes().size(), 2u);
  EXPECT_EQ(wakes()[1].result, "failed");
  EXPECT_EQ(wakes()[1].error, refused.error());
}

TEST_F(LiteCallsTest, ProxyOverOpenRouterCarriesTheSessionRoutingAndAttribution) {
  provider_.enqueue(streamed("Next move."));
  LiteCallScope call = scope();
  call.settings.base_url.reset();
  call.provider.openrouter_url = provider_.openrouter_chat_url();
  auto decided = run<Result<LiteProxyDecision>>([&] { return run_lite_proxy_turn(call, standing()); });
  ASSERT_TRUE(decided.ok()) << decided.error();
  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path(), "/api/v1/chat/completions");
  EXPECT_EQ(sent[0].body["session_id"], kChat);
  EXPECT_EQ(sent[0].body["provider"]["ignore"], llm::default_provider_preferences()["ignore"]);
  EXPECT_EQ(sent[0].header("HTTP-Referer"), "https://quorvex.test");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer sk-lite-secret");
}

// ---- The handback audit -------------------------------------------------------------------------

TEST_F(LiteCallsTest, AuditSeesTheReceiptAndTheChangesButNotTheReceiptFolder) {
  write_text(root_ / "src" / "app.ts", "export const app = 1;\n");
  orchestrator::table::orchestrator_job_baselines(controller_, kJob, root_.string());
  write_text(root_ / "src" / "login.ts", "export const login = 1;\n");
  write_text(root_ / kReceiptPath, "\n# Handback\n\nThe /login route.\n");
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "roduzazed_lite_handback", audit_arguments("keep_working", "  Not yet.  ", "  Wire the form.  "))));

  LiteStanding terms = standing();
  terms.outcome_intent = "A login page";
  terms.handback_trigger = "Hand back when /login works.";
  terms.receipt_must_contain = "The route.";
  terms.usage.prompt_tokens = 7;
  auto outcome = run<Result<HandbackOutcome>>([&] { return run_lite_handback_audit(scope(), terms, "Login works."); });
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(*outcome, HandbackOutcome(HandbackKeepWorking{"Wire the form."}));
  EXPECT_TRUE(terms.handback_checked);
  EXPECT_EQ(terms.usage.prompt_tokens, 7u) << "the audit's usage is not the standing's";
  EXPECT_EQ(orchestrator::table::orchestrator_job_record(controller_, kJob)->live_actor, "lite_handback");
  EXPECT_TRUE(orchestrator::table::orchestrator_job_disk_pulse(controller_, kJob)) << "the disk pulse was refreshed";

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["tools"][0]["function"]["name"], "roduzazed_lite_handback");
  EXPECT_EQ(body["tools"][0]["function"]["parameters"], handback_audit_schema());
  EXPECT_EQ(body["temperature"], 0.2);
  EXPECT_EQ(body["messages"][0]["content"], lite_audit_system_text());
  const std::string user = body["messages"][1]["content"];
  EXPECT_TRUE(user.starts_with("━━━ CLAIMED STOP ━━━\n\noutcome_intent:\nA login page\n\n")) << user;
  EXPECT_NE(user.find("━━━ RECEIPT ━━━\n\n# Handback\n\nThe /login route.\n\n━━━ MADE ON DISK ━━━\n\n"),
            std::string::npos)
      << user;
  const std::string made_on_disk = user.substr(user.find("━━━ MADE ON DISK ━━━"));
  EXPECT_NE(made_on_disk.find("/src/login.ts"), std::string::npos) << user;
  EXPECT_EQ(made_on_disk.find("_RoduzazedHandback"), std::string::npos) << "the receipt is not a change: " << user;

  const auto filed = wakes();
  ASSERT_EQ(filed.size(), 1u);
  const orchestrator::table::WakeRecord& wake = filed[0];
  EXPECT_EQ(wake.actor, "lite_handback");
  EXPECT_EQ(wake.result, "ok");
  EXPECT_EQ(wake.result_summary, "Not yet.");
  EXPECT_EQ(wake.structured_output, Json({{"verdict", "keep_working"},
                                          {"why", "Not yet."},
                                          {"focus", "Wire the form."},
                                          {"gaps", ""},
                                          {"wall", ""}}));
}

TEST_F(LiteCallsTest, AuditOfBlankTextsStillMarksTheJobChecked) {
  write_text(root_ / kReceiptPath, "# Handback\n");
  provider_.enqueue(
      ReplyScript::json_reply(forced_tool_reply("roduzazed_lite_handback", audit_arguments("hand_back", " "))));
  LiteStanding terms = standing();
  auto outcome =
      run<Result<HandbackOutcome>>([&] { return run_lite_handback_audit(scope(), terms, "  Login works.  "); });
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(*outcome, HandbackOutcome(LiteFinish{"done", "Login works.", std::nullopt}));
  EXPECT_TRUE(terms.handback_checked);
}

TEST_F(LiteCallsTest, AuditThatFailsLeavesTheJobUnchecked) {
  provider_.enqueue(ReplyScript::http_error(404, R"({"error":{"message":"no such model"}})"));
  LiteStanding terms = standing();
  auto outcome = run<Result<HandbackOutcome>>([&] { return run_lite_handback_audit(scope(), terms, "Done."); });
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.error().starts_with("vantor.no_endpoints:")) << outcome.error();
  EXPECT_FALSE(terms.handback_checked);
  ASSERT_EQ(wakes().size(), 1u);
  EXPECT_EQ(wakes()[0].result, "failed");
}

TEST_F(LiteCallsTest, AuditSystemTextIsExact) {
  const std::string_view text = lite_audit_system_text();
  EXPECT_EQ(text.size(), 1740u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
  EXPECT_EQ(quorvex::testing::script_hash(std::string(text)), "'sha256-HsIUnf3s3H7aAdT0Wbr/C+iijQj129mqvy9bW30h9hI='");
}

}  // namespace
}  // namespace quorvex::orchestrator::lite
