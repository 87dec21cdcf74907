#pragma once
// An agent browser for tests on the launcher's headless chromium settings, its data in a temporary
// folder, and fixture pages served on 127.0.0.1.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "browser/agent_browser.h"
#include "browser/chat/browser_chat_states.h"
#include "browser/launch/headless_chromium.h"
#include "runtime/cancellation.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::browser::testing {

// The launcher's test settings, with a home folder of the test's own for "~" addresses.
inline AgentBrowserSettings headless_settings(const std::filesystem::path& data) {
  AgentBrowserSettings settings = headless_chromium_settings(data);
  settings.home_dir = data / "home";
  return settings;
}

class AgentBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_chromium_installed()) GTEST_SKIP() << "no " << kTestChromium;
    browser_ = std::make_unique<AgentBrowser>(runtime_, headless_settings(data_.path()));
  }
  void TearDown() override {
    server_.stop();
    browser_.reset();
  }

  template <class T>
  T run(std::function<runtime::Task<T>()> task) {
    return runtime::testing::run_task<T>(runtime_, std::move(task), std::chrono::seconds(120));
  }

  BrowserActionOutcome act(BrowserActionRequest request, runtime::CancellationToken cancel = {}) {
    return run<BrowserActionOutcome>([&]() -> runtime::Task<BrowserActionOutcome> {
      co_return co_await browser_tool_dispatch(*browser_, request, cancel);
    });
  }
  BrowserActionOutcome act(std::string action, std::string chat, std::optional<std::string> target = std::nullopt,
                           std::optional<std::string> text = std::nullopt) {
    BrowserActionRequest request;
    request.action = std::move(action);
    request.chat_key = std::move(chat);
    request.target = std::move(target);
    request.text = std::move(text);
    return act(std::move(request));
  }
  BrowserActionOutcome inspect(const std::string& url, const std::string& chat) {
    BrowserActionRequest request;
    request.action = "inspect_page";
    request.url = url;
    request.chat_key = chat;
    return act(std::move(request));
  }

  void serve(const std::string& path, std::string html) {
    server_.route("GET", path, [html = std::move(html)](const quorvex::testing::RecordedRequest&,
                                                        quorvex::testing::HttpResponseWriter& out) {
      out.respond(200, html, "text/html; charset=utf-8");
    });
  }

  BrowserChatStates& chats() { return browser_->chats(); }

  quorvex::testing::TempDir data_;
  runtime::Runtime runtime_;
  std::unique_ptr<AgentBrowser> browser_;
  quorvex::testing::LocalHttpServer server_;
};

// The ref the snapshot gave the first line holding `what` ("e3"), or "".
inline std::string ref_of(const std::string& snapshot, const std::string& what) {
  std::size_t at = snapshot.find(what);
  if (at == std::string::npos) return "";
  std::size_t line = snapshot.rfind('\n', at);
  line = line == std::string::npos ? 0 : line + 1;
  std::size_t open = snapshot.find("[e", line);
  if (open == std::string::npos || open > at) return "";
  std::size_t close = snapshot.find(']', open);
  return snapshot.substr(open + 1, close - open - 1);
}

}  // namespace quorvex::browser::testing
