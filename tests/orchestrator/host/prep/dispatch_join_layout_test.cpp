// The dispatch-join gate with the layout audit of the chat's live page: a page open in the chat's
// working tab of a real headless Chromium is captured and audited, and the gate's request to the
// scripted provider carries the audit as its "Layout audit (deterministic CDP):" section; a chat
// without a tab gets no such section.

#include <gtest/gtest.h>

#include <string>

#include "browser/agent_browser.h"
#include "orchestrator/host/prep/prep_host_fixture.h"
#include "testing/headless_agent_browser.h"
#include "testing/local_http_server.h"
#include "testing/local_llm_provider.h"
#include "testing/side_call_fixture.h"

namespace quorvex::orchestrator::host::testing::layout_gate {
namespace {

using quorvex::testing::forced_tool_reply;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::RecordedRequest;
using quorvex::testing::ReplyScript;

constexpr const char* kSection = "Layout audit (deterministic CDP):";

// A page with a card whose text runs out of its box and two buttons laid over each other.
constexpr const char* kCrampedPage = R"(<!DOCTYPE html><html><head><title>Cramped</title>
<style>
  body { margin: 0; font: 16px sans-serif; }
  .card { width: 120px; height: 40px; overflow: hidden; border: 1px solid #ccc; white-space: nowrap; }
  .pair { position: relative; height: 60px; }
  .pair button { position: absolute; left: 10px; top: 10px; width: 120px; height: 40px; }
</style></head>
<body>
  <div class="card">A product description far too long for its box</div>
  <div class="pair"><button>Buy now</button><button>Save for later</button></div>
</body></html>)";

class DispatchJoinLayout : public PrepHostTest {
 protected:
  DispatchJoinLayout() {
    pages_.route("GET", "/cramped", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, kCrampedPage, "text/html; charset=utf-8");
    });
    browser_ = quorvex::testing::make_headless_agent_browser(runtime_, base_ / "agent-data");
    services_->turn_services.tools.browser = browser_;
  }
  ~DispatchJoinLayout() override {
    services_->turn_services.tools.browser.reset();
    browser_.reset();
  }

  // Opens the page in the chat's working tab, as the browser tool does.
  browser::BrowserActionOutcome open_page(const std::string& chat, const std::string& url) {
    return run<browser::BrowserActionOutcome>([&]() {
      browser::BrowserActionRequest request;
      request.action = "inspect_page";
      request.chat_key = chat;
      request.url = url;
      return browser::browser_tool_dispatch(*browser_, request, runtime::CancellationToken());
    });
  }

  // The user message of the gate's request.
  std::string gate_prompt(const std::string& chat, LocalLlmProvider& provider) {
    provider.enqueue(ReplyScript::json_reply(forced_tool_reply(
        "roduzazed_dispatch_join", R"({"lookaheadStillValid":true,"mustResolveFirst":[]})")));
    auto verdict = run<Result<JoinArtifact>>([&] {
      return backend_.gate_dispatch_join("job-1", chat, "intent", "", "", "", "contract", "next",
                                         endpoint_settings(provider.chat_url()), {});
    });
    EXPECT_TRUE(verdict.ok()) << (verdict.ok() ? "" : verdict.error());
    const auto requests = provider.chat_requests();
    if (requests.empty()) return "";
    const Json& messages = requests.back().body["messages"];
    return messages.back().value("content", std::string());
  }

  quorvex::testing::LocalHttpServer pages_;
};

TEST_F(DispatchJoinLayout, TheGateCarriesTheAuditOfTheChatsLivePage) {
  const browser::BrowserActionOutcome opened = open_page("chat-1", pages_.url("/cramped"));
  ASSERT_TRUE(opened.ok) << opened.error.value_or(opened.summary);
  LocalLlmProvider provider;
  const std::string prompt = gate_prompt("chat-1", provider);
  const std::size_t at = prompt.find(kSection);
  ASSERT_NE(at, std::string::npos) << prompt;
  const std::string section = prompt.substr(at);
  EXPECT_NE(section.find("LAYOUT AUDIT"), std::string::npos) << section;
  EXPECT_NE(section.find("END LAYOUT AUDIT"), std::string::npos) << section;
}

TEST_F(DispatchJoinLayout, AChatWithoutATabGetsNoAuditSection) {
  LocalLlmProvider provider;
  const std::string prompt = gate_prompt("chat-2", provider);
  EXPECT_FALSE(prompt.empty());
  EXPECT_EQ(prompt.find(kSection), std::string::npos) << prompt;
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing::layout_gate
