// The web and codebase research tools through the test host: a round's research calls searched on
// a local DuckDuckGo stand-in, pages read from a local server of canned pages, workspaces answered
// from their index, and the side calls answered by a scripted provider; a research call stopped by
// itself from the window.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"
#include "testing/local_duckduckgo.h"
#include "testing/local_http_server.h"
#include "testing/local_llm_provider.h"

namespace quorvex::dispatch {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::HttpResponseWriter;
using testing::RecordedRequest;
using testing::ReplyScript;

constexpr const char* kTokioPage = R"(<!DOCTYPE html><html><head><title>Spawning | Tokio</title>
<script>window.analytics = "never shown";</script></head>
<body><nav><a href="/">Home</a> <a href="/blog">Blog</a></nav>
<div class="cookie-banner">We use cookies. <button>Accept</button></div>
<main><h1>Spawning</h1><p>Call <code>tokio::spawn</code> to run a task concurrently.</p></main>
<footer>Tokio is MIT licensed.</footer></body></html>)";

constexpr const char* kGuidePage = R"(<html><head><title>Async Rust guide</title></head>
<body><header>Menu</header><article><p>Futures do nothing unless polled.</p></article></body></html>)";

Json forced_reply(const std::string& tool, const Json& arguments) {
  Json message = {{"role", "assistant"},
                  {"content", nullptr},
                  {"tool_calls", Json::array({{{"id", "call_1"},
                                               {"type", "function"},
                                               {"function", {{"name", tool}, {"arguments", arguments.dump()}}}}})}};
  return Json{{"model", "local/model"},
              {"choices", Json::array({{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}})},
              {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 20}, {"total_tokens", 120}}}};
}

Json research_call(const std::string& id, const std::string& name, Json arguments) {
  return Json{{"id", id}, {"name", name}, {"arguments", std::move(arguments)}};
}

class ResearchArmsHost : public testing::HostTest {
 protected:
  ResearchArmsHost() {
    pages_.route("GET", "/tokio", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, kTokioPage, "text/html; charset=utf-8");
    });
    pages_.route("GET", "/guide",
                 [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(200, kGuidePage, "text/html"); });
    pages_.route("GET", "/down",
                 [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(503, "down", "text/plain"); });
    search_.set_results("tokio spawn", {{"Spawning | <b>Tokio</b>", pages_.url("/tokio"), "Call <b>spawn</b>."},
                                        {"Mirror", "https://evil.com:443/tokio", "Phishing."},
                                        {"Status", pages_.url("/down"), ""}});
    search_.set_results("rust async", {{"Async Rust guide", pages_.url("/guide"), "Futures."},
                                       {"Spawning again", pages_.url("/tokio"), ""}});
  }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    options.env["QUORVEX_DUCKDUCKGO_URL"] = search_.base_url();
    // No display for the agent browser's window: it cannot start, so the pages are fetched over
    // HTTP, and the texts below are the fetched ones.
    options.env["DISPLAY"] = std::nullopt;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    return options;
  }

  Json round(const std::string& thread_id, Json calls) const {
    return Json{{"threadId", thread_id},
                {"windowLabel", "main"},
                {"sideCallModel", "local/m"},
                {"apiKey", "key-1"},
                {"endpoint", provider_.chat_url()},
                {"calls", std::move(calls)}};
  }

  Json web_call(const std::string& id) const {
    return research_call(id, "research_web",
                {{"queries", {"tokio spawn", "rust async"}}, {"excluded_domains", {"www.evil.com"}}});
  }

  // Waits (bounded) until the provider has received `count` chat requests.
  bool provider_received(std::size_t count) const {
    for (int i = 0; i < 400; ++i) {
      if (provider_.chat_requests().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  testing::LocalDuckDuckGo search_;
  testing::LocalHttpServer pages_;
  testing::LocalLlmProvider provider_;
};

TEST_F(ResearchArmsHost, AWebResearchSearchesReadsThePagesAndAnswersWithTheSummary) {
  provider_.enqueue(ReplyScript::json_reply(forced_reply(
      "web_research_summary",
      {{"brief", "## tokio spawn\n- `tokio::spawn` runs a task concurrently.\n## rust async\n- Futures are lazy."},
       {"sources",
        {{{"title", "Spawning"}, {"url", pages_.url("/tokio")}},
         {{"title", "Guide"}, {"url", pages_.url("/guide")}}}}})));
  const Json result = answer_value(host().call("test_host_tool_round", round("web-1", Json::array({web_call("w1")}))));

  const std::string brief =
      "# Web Research: 2 lookups\n\n## tokio spawn\n- `tokio::spawn` runs a task concurrently.\n## rust async\n"
      "- Futures are lazy.\n\n## Sources\n1. [Spawning](" +
      pages_.url("/tokio") + ")\n2. [Guide](" + pages_.url("/guide") + ")";
  ASSERT_EQ(result["results"].size(), 1u);
  const Json& tool_result = result["results"][0];
  EXPECT_EQ(tool_result["wireKind"], "research");
  EXPECT_EQ(tool_result["queries"], Json::array({"tokio spawn", "rust async"}));
  EXPECT_EQ(tool_result["query"], "tokio spawn");
  EXPECT_EQ(tool_result["content"], brief);
  EXPECT_FALSE(tool_result.contains("error"));

  const Json& receipt = result["toolEvents"][0];
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Web search · 2");
  EXPECT_EQ(receipt["result"], brief);
  EXPECT_EQ(receipt["wireKind"], "research");
  EXPECT_EQ(receipt["observation"]["kind"], "research.web");
  EXPECT_EQ(receipt["observation"]["progress"],
            Json::parse(R"([{"query":"tokio spawn","status":"done"},{"query":"rust async","status":"done"}])"));
  ASSERT_EQ(receipt["observation"]["jobs"].size(), 2u);
  EXPECT_EQ(receipt["observation"]["jobs"][1]["id"], "w1:1");
  EXPECT_EQ(receipt["observation"]["jobs"][1]["status"], "completed");
  EXPECT_EQ(receipt["observation"]["waitBudgetSeconds"], 0);

  ASSERT_EQ(result["sideTraces"].size(), 1u);
  EXPECT_EQ(result["sideTraces"][0]["sideCallTitle"], "WEB RESEARCH SUMMARY");
  EXPECT_EQ(result["sideUsage"]["total_tokens"], 120);

  // Both lookups searched; the excluded host (behind its port) is neither read nor shown.
  const std::vector<std::string> queries = search_.queries();
  EXPECT_EQ(std::set<std::string>(queries.begin(), queries.end()),
            (std::set<std::string>{"tokio spawn", "rust async"}));
  std::vector<std::string> read;
  for (const RecordedRequest& request : pages_.requests()) read.push_back(request.path);
  EXPECT_EQ(read, (std::vector<std::string>{"/tokio", "/guide", "/down"}));

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body["tool_choice"]["function"]["name"], "web_research_summary");
  const std::string prompt = sent[0].body["messages"][1]["content"];
  EXPECT_TRUE(prompt.starts_with("Lookups:\n1. tokio spawn\n2. rust async\n\nOpened page text (JSON):\n")) << prompt;
  EXPECT_NE(
      prompt.find("Home Blog\\nWe use cookies. Accept\\nSpawning\\nCall tokio::spawn to run a task concurrently."),
      std::string::npos)
      << prompt;
  EXPECT_NE(prompt.find("Page answered HTTP 503 Service Unavailable."), std::string::npos);
  EXPECT_EQ(prompt.find("never shown"), std::string::npos);
  EXPECT_EQ(prompt.find("evil.com"), std::string::npos);
}

TEST_F(ResearchArmsHost, AFailedSummaryLeavesTheResearchDigestAndBadCallsFail) {
  provider_.enqueue(ReplyScript::http_error(400, R"({"error":{"message":"bad request"}})"));
  search_.set_status("blocked", 403);
  const Json result = answer_value(host().call(
      "test_host_tool_round",
      round("web-2", Json::array({web_call("w1"), research_call("w2", "web.research", {{"queries", Json::array({"  ", 3})}}),
                                  research_call("w3", "research.web", {{"query", "<b></b>"}}),
                                  research_call("w4", "web_research", {{"queries", {"rust async", "blocked"}}})}))));
  ASSERT_EQ(result["results"].size(), 4u);

  const std::string digest = result["results"][0]["content"];
  EXPECT_TRUE(digest.starts_with("# Web Research: 2 lookups\n\n## 1. Spawning | Tokio\nURL: " + pages_.url("/tokio") +
                                 "\n\nHome Blog\nWe use cookies. Accept\nSpawning\n"))
      << digest;
  EXPECT_NE(digest.find("## 2. Async Rust guide"), std::string::npos);
  EXPECT_EQ(result["toolEvents"][0]["status"], "done");
  EXPECT_EQ(result["toolEvents"][0]["result"], digest);
  ASSERT_EQ(result["sideTraces"].size(), 1u);
  EXPECT_FALSE(result["sideTraces"][0]["error"].get<std::string>().empty());
  EXPECT_FALSE(result.contains("sideUsage"));

  const struct {
    std::size_t index;
    std::string error;
  } failures[] = {{1, "research.web requires queries."},
                  {2, "DuckDuckGo batch requires queries."},
                  {3, "DuckDuckGo HTML search failed (403 Forbidden)."}};
  for (const auto& f : failures) {
    EXPECT_EQ(result["results"][f.index]["error"], f.error);
    EXPECT_EQ(result["toolEvents"][f.index]["status"], "error");
    EXPECT_EQ(result["toolEvents"][f.index]["error"], f.error);
    EXPECT_EQ(result["toolEvents"][f.index]["label"], "Web search failed") << result["toolEvents"][f.index].dump();
  }
  EXPECT_EQ(result["results"][3]["queries"], Json::array({"rust async", "blocked"}));
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

TEST_F(ResearchArmsHost, AnAllowedDomainNamesTheHostWithItsPort) {
  // The pages are served at 127.0.0.1:<port>: a rule without the port does not admit them.
  std::string host_and_port = pages_.url("/");
  host_and_port = host_and_port.substr(host_and_port.find("://") + 3);
  host_and_port.pop_back();
  const struct {
    std::string rule;
    std::vector<std::string> read;
  } cases[] = {
      {"127.0.0.1", {}},
      {"user@" + host_and_port, {}},
      {host_and_port, {"/tokio", "/down"}},
      {" WWW." + host_and_port + " ", {"/tokio", "/down"}},
  };
  int call = 0;
  for (const auto& c : cases) {
    const std::size_t pages_before = pages_.requests().size();
    provider_.enqueue(ReplyScript::json_reply(
        forced_reply("web_research_summary", {{"brief", "Nothing new."}, {"sources", Json::array()}})));
    const std::string id = "wd" + std::to_string(++call);
    const Json result = answer_value(host().call(
        "test_host_tool_round",
        round("web-domains-" + std::to_string(call),
              Json::array({research_call(id, "research_web",
                                         {{"queries", {"tokio spawn"}}, {"allowed_domains", {c.rule}}})}))));
    ASSERT_EQ(result["results"].size(), 1u) << c.rule;
    std::vector<std::string> read;
    const auto requests = pages_.requests();
    for (std::size_t i = pages_before; i < requests.size(); ++i) read.push_back(requests[i].path);
    EXPECT_EQ(read, c.read) << c.rule;
  }
}

TEST_F(ResearchArmsHost, OneResearchCallIsStoppedByItselfAndTheRoundGoesOn) {
  provider_.enqueue(
      ReplyScript::json_reply(forced_reply("web_research_summary", {{"brief", "never"}, {"sources", Json::array()}}))
          .head_delay(ReplyScript::kForever));
  provider_.enqueue(ReplyScript::json_reply(
      forced_reply("web_research_summary", {{"brief", "Second brief."}, {"sources", Json::array()}})));
  testing::TestHostProcess& host = this->host();
  const Json id = host.send_call("test_host_tool_round", round("web-3", Json::array({web_call("w1"), web_call("w2")})));
  ASSERT_TRUE(provider_received(1));
  const Json cancelled = answer_value(
      host.call("vantor_host_chat_turn_cancel_tool", Json{{"request", {{"threadId", "web-3"}, {"callId", " w1 "}}}}));
  EXPECT_EQ(cancelled, true);
  const Json result = answer_value(host.next_answer(id));

  ASSERT_EQ(result["results"].size(), 2u);
  EXPECT_EQ(result["toolEvents"][0]["status"], "done");
  EXPECT_TRUE(result["results"][0]["content"].get<std::string>().starts_with("# Web Research: 2 lookups\n\n## 1. "));
  EXPECT_EQ(result["toolEvents"][1]["status"], "done");
  EXPECT_EQ(result["results"][1]["content"], "# Web Research: 2 lookups\n\nSecond brief.");
  ASSERT_EQ(result["sideTraces"].size(), 2u);
  EXPECT_EQ(result["sideTraces"][0]["error"], "stopped");
  EXPECT_FALSE(result["sideTraces"][1].contains("error"));
  // The call's filing went with it.
  EXPECT_EQ(answer_value(host.call("vantor_host_chat_turn_cancel_tool",
                                   Json{{"request", {{"threadId", "web-3"}, {"callId", "w1"}}}})),
            false);
}

TEST_F(ResearchArmsHost, ACodebaseResearchAnswersFromTheWorkspaceIndexAndFiles) {
  const fs::path folder = project_folder("shop");
  for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
           {"src/cart/checkout.ts", "export function checkoutCart(cart) {\n  return submitOrder(cart);\n}\n"},
           {"src/cart/total.ts", "export function cartTotal(cart) { return 0; }\n"},
           {"src/banner.ts", "export const banner = 'welcome';\n"}}) {
    fs::create_directories((folder / path).parent_path());
    std::ofstream(folder / path, std::ios::binary) << text;
  }
  answer_value(
      host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "shop"}, {"folder", folder.string()}}}}));

  provider_.enqueue(ReplyScript::json_reply(
      forced_reply("workspace_research_hunt", {{"queries", {"checkout"}}, {"paths", {"src/cart/checkout.ts"}}})));
  provider_.enqueue(ReplyScript::json_reply(
      forced_reply("workspace_research_understanding",
                   {{"query_response", "checkoutCart submits the order."},
                    {"evidence", {{{"path", "src/cart/checkout.ts"}, {"summary", "calls submitOrder"}}}},
                    {"confidence", "high"}})));
  Json args =
      round("shop", Json::array({research_call("r1", "research_codebase", {{"question", " How does checkout work? "}})}));
  args["folderTree"] = "shop/ (3 files)\n  src/\n    cart/";
  const Json result = answer_value(host().call("test_host_tool_round", args));

  const std::string brief =
      "checkoutCart submits the order.\n\n## Evidence\n- `src/cart/checkout.ts` — calls submitOrder\n\nConfidence: "
      "high";
  const Json& tool_result = result["results"][0];
  EXPECT_EQ(tool_result["wireKind"], "workspace_research");
  EXPECT_EQ(tool_result["queries"], Json::array({"checkout"}));
  EXPECT_EQ(tool_result["content"], brief);
  const Json& receipt = result["toolEvents"][0];
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Workspace research: checkout");
  EXPECT_EQ(receipt["observation"]["kind"], "research.codebase");
  EXPECT_EQ(receipt["observation"]["query"], "How does checkout work?");
  EXPECT_EQ(receipt["observation"]["jobs"][0]["id"], "r1:0");
  ASSERT_EQ(result["sideTraces"].size(), 2u);
  EXPECT_EQ(result["sideTraces"][0]["sideCallTitle"], "WORKSPACE RESEARCH HUNT");
  EXPECT_EQ(result["sideTraces"][1]["sideCallTitle"], "WORKSPACE RESEARCH BRIEF");
  EXPECT_EQ(result["sideUsage"]["total_tokens"], 240);

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body["messages"][1]["content"],
            "FOLDER TREE:\nshop/ (3 files)\n  src/\n    cart/\n\nQuestion:\nHow does checkout work?");
  // The single best match of the index is inspected, and the nominated file read.
  EXPECT_EQ(sent[1].body["messages"][1]["content"],
            "Question:\nHow does checkout work?\n\nEvidence:\n# BEST MATCHES\n\nResult: 1 match for \"checkout\".\n"
            "FILE INSPECTED: /src/cart/checkout.ts\nLine count: 3\n\n# FILE BODIES\n\nFILE INSPECTED: "
            "src/cart/checkout.ts\nLine count: 3\n");
}

TEST_F(ResearchArmsHost, AMalformedHuntAnswerFallsBackToSearchingTheQuestion) {
  const fs::path folder = project_folder("shop");
  fs::create_directories(folder / "src");
  std::ofstream(folder / "src" / "checkout.ts", std::ios::binary) << "export function checkout() {}\n";
  answer_value(
      host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "shop"}, {"folder", folder.string()}}}}));
  for (int i = 0; i < 3; ++i) {
    Json reply = forced_reply("workspace_research_hunt", Json::object());
    reply["choices"][0]["message"]["tool_calls"][0]["function"]["arguments"] = R"({"queries": ["checkout", )";
    provider_.enqueue(ReplyScript::json_reply(reply));
  }
  provider_.enqueue(ReplyScript::http_error(422, R"({"error":{"message":"unprocessable"}})"));
  const Json result = answer_value(host().call(
      "test_host_tool_round", round("shop", Json::array({research_call("r1", "research.codebase", {{"query", "checkout"}}),
                                                         research_call("r2", "research_codebase", {{"question", "  "}})}))));

  EXPECT_EQ(result["results"][0]["queries"], Json::array({"checkout"}));
  const std::string content = result["results"][0]["content"];
  EXPECT_EQ(content,
            "# BEST MATCHES\n\nResult: 1 match for \"checkout\".\nFILE INSPECTED: /src/checkout.ts\nLine count: 1\n\n");
  EXPECT_EQ(result["toolEvents"][0]["status"], "done");
  ASSERT_EQ(result["sideTraces"].size(), 2u);
  EXPECT_TRUE(result["sideTraces"][0]["error"].get<std::string>().starts_with("invalid structured output: "));
  EXPECT_EQ(provider_.chat_requests().size(), 4u);

  EXPECT_EQ(result["results"][1]["error"], "research.codebase requires a question.");
  EXPECT_EQ(result["results"][1]["queries"], Json::array());
  EXPECT_EQ(result["toolEvents"][1]["status"], "error");
}

}  // namespace
}  // namespace quorvex::dispatch
