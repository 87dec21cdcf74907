// The DevTools client against Debian's chromium, headless, with pages served on 127.0.0.1.

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/cdp/cdp_page_connection.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/cdp/page_text.h"
#include "browser/launch/agent_browser_launch.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/launch/headless_chromium.h"
#include "runtime/cancellation.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::browser {
namespace {

using namespace std::chrono_literals;
using runtime::Task;
using runtime::testing::run_task;
using Page = std::unique_ptr<CdpPageConnection>;

void serve_html(quorvex::testing::LocalHttpServer& server, const std::string& path, std::string html) {
  server.route("GET", path, [html = std::move(html)](const quorvex::testing::RecordedRequest&,
                                                     quorvex::testing::HttpResponseWriter& out) {
    out.respond(200, html, "text/html; charset=utf-8");
  });
}

class CdpPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::test_chromium_installed()) GTEST_SKIP() << "no " << testing::kTestChromium;
    process_ = std::make_unique<AgentBrowserProcess>(runtime_, testing::headless_chromium_settings(dir_.path()));
    auto launched = run_task<Result<LaunchedBrowser>>(runtime_, [&]() -> Task<Result<LaunchedBrowser>> {
      co_return co_await launch_agent_browser(*process_, AgentBrowserKind::kChromeBeta, cancel_);
    }, 60s);
    ASSERT_TRUE(launched.ok()) << launched.error();
    browser_ = *launched;
  }
  void TearDown() override { process_.reset(); }

  template <class T>
  T run(std::function<Task<T>()> task) {
    return run_task<T>(runtime_, std::move(task), 90s);
  }

  Result<Page> open(const std::string& url) {
    return run<Result<Page>>([&]() -> Task<Result<Page>> { co_return co_await cdp_open_target(browser_, url, cancel_); });
  }

  // Reads events until the page's load event came (bounded; the page's own speed is no part of the test).
  static Task<bool> until_loaded(CdpPageConnection& page) {
    for (int i = 0; i < 400 && !page.loaded; ++i) co_await pump_page_events(page, 50ms);
    co_return page.loaded;
  }

  quorvex::testing::TempDir dir_;
  runtime::Runtime runtime_;
  runtime::CancellationToken cancel_;
  std::unique_ptr<AgentBrowserProcess> process_;
  LaunchedBrowser browser_;
  quorvex::testing::LocalHttpServer server_;
};

TEST_F(CdpPageTest, OpensAPageAndReadsItsTitleAddressAndText) {
  serve_html(server_, "/article",
             "<!doctype html><title>An article</title><body><h1>Heading</h1><p>First   </p>\n\n\n\n"
             "<pre>line one   \n\n\n\nline two</pre><p>Ünïcödé 😀 end</p></body>");
  auto page = open(server_.url("/article"));
  ASSERT_TRUE(page.ok()) << page.error();
  const auto reads = run<std::vector<Result<PageTextRead>>>([&]() -> Task<std::vector<Result<PageTextRead>>> {
    EXPECT_TRUE(co_await until_loaded(**page));
    std::vector<Result<PageTextRead>> got;
    got.push_back(co_await evaluate_page_text(**page, 40000));
    got.push_back(co_await evaluate_page_text(**page, 3));
    co_await close_page(**page);
    co_return got;
  });
  ASSERT_EQ(reads.size(), 2U);
  ASSERT_TRUE(reads[0].ok()) << reads[0].error();
  EXPECT_EQ(reads[0]->title, "An article");
  EXPECT_EQ(reads[0]->url, server_.url("/article"));
  EXPECT_EQ(reads[0]->text.rfind("Heading", 0), 0U) << reads[0]->text;
  EXPECT_NE(reads[0]->text.find("line one\n\nline two"), std::string::npos) << reads[0]->text;
  EXPECT_EQ(reads[0]->text.find("\n\n\n"), std::string::npos) << reads[0]->text;
  EXPECT_EQ(reads[0]->text.find(" \n"), std::string::npos) << reads[0]->text;
  EXPECT_NE(reads[0]->text.find("Ünïcödé 😀 end"), std::string::npos) << reads[0]->text;
  ASSERT_TRUE(reads[1].ok()) << reads[1].error();
  EXPECT_EQ(reads[1]->text, "Hea");
}

TEST_F(CdpPageTest, TheTabListShowsOpenTabsAndForgetsClosedOnes) {
  serve_html(server_, "/one", "<title>One</title><p>1</p>");
  serve_html(server_, "/two", "<title>Two</title><p>2</p>");
  auto one = open(server_.url("/one"));
  auto two = open(server_.url("/two"));
  ASSERT_TRUE(one.ok()) << one.error();
  ASSERT_TRUE(two.ok()) << two.error();
  const std::string one_id = (*one)->target_id();
  const std::string two_id = (*two)->target_id();
  EXPECT_NE(one_id, two_id);
  struct Seen {
    Result<std::vector<BrowserTab>> before = Err("unset");
    Result<void> closed = Err("unset");
    Result<std::vector<BrowserTab>> after = Err("unset");
    Result<Json> on_closed_tab = Err("unset");
  };
  auto seen = run<std::shared_ptr<Seen>>([&]() -> Task<std::shared_ptr<Seen>> {
    auto s = std::make_shared<Seen>();
    co_await until_loaded(**one);
    co_await until_loaded(**two);
    s->before = co_await cdp_list_page_tabs(browser_, cancel_);
    s->closed = co_await cdp_close_target(browser_, two_id, cancel_);
    s->after = co_await cdp_list_page_tabs(browser_, cancel_);
    Json params = Json::object();
    params["expression"] = "1 + 1";
    s->on_closed_tab = co_await cdp_request(**two, "Runtime.evaluate", params);
    co_return s;
  });
  ASSERT_TRUE(seen->before.ok()) << seen->before.error();
  const auto has = [](const std::vector<BrowserTab>& tabs, const std::string& id, const std::string& title) {
    for (const auto& tab : tabs) {
      if (tab.id == id) return tab.title == title;
    }
    return false;
  };
  EXPECT_TRUE(has(*seen->before, one_id, "One"));
  EXPECT_TRUE(has(*seen->before, two_id, "Two"));
  ASSERT_TRUE(seen->closed.ok()) << seen->closed.error();
  ASSERT_TRUE(seen->after.ok());
  EXPECT_TRUE(has(*seen->after, one_id, "One"));
  EXPECT_FALSE(has(*seen->after, two_id, "Two"));
  ASSERT_FALSE(seen->on_closed_tab.ok());
  EXPECT_EQ(seen->on_closed_tab.error(), "CDP connection closed");

  // A closed tab cannot be attached to again; an open one can.
  auto reattach = run<std::pair<std::string, std::string>>([&]() -> Task<std::pair<std::string, std::string>> {
    auto gone = co_await cdp_attach_target(browser_, two_id, cancel_);
    auto open_again = co_await cdp_attach_target(browser_, one_id, cancel_);
    std::string title;
    if (open_again) {
      auto text = co_await evaluate_page_text(**open_again, 1000);
      title = text ? text->title : text.error();
    }
    co_return std::pair{gone ? std::string("attached") : gone.error(), title};
  });
  EXPECT_NE(reattach.first, "attached");
  EXPECT_EQ(reattach.second, "One");
}

TEST_F(CdpPageTest, ConsoleErrorsAndUncaughtExceptionsAreCapturedWhileTheSwitchIsOn) {
  serve_html(server_, "/throws",
             "<title>Throws</title><script>\n"
             "console.log('only a log');\n"
             "console.warn('only a warning');\n"
             "console.error('boom', 42, {a: 1});\n"
             "console.assert(1 === 2, 'not equal');\n"
             "console.error('   ');\n"
             "throw new Error('kaput');\n"
             "</script><script>throw 'no error object';</script><p>after</p>");
  auto page = open("about:blank");
  ASSERT_TRUE(page.ok()) << page.error();
  const auto url = server_.url("/throws");
  auto entries = run<std::vector<ConsoleEntry>>([&]() -> Task<std::vector<ConsoleEntry>> {
    (*page)->capture = true;
    (*page)->loaded = false;
    Json params = Json::object();
    params["url"] = url;
    auto navigated = co_await cdp_request(**page, "Page.navigate", params);
    EXPECT_TRUE(navigated.ok()) << (navigated ? "" : navigated.error());
    co_await until_loaded(**page);
    for (int i = 0; i < 100 && (*page)->console.size() < 4; ++i) co_await pump_page_events(**page, 50ms);
    co_return (*page)->console;
  });
  ASSERT_EQ(entries.size(), 4U);
  EXPECT_EQ(entries[0].source, "runtime.consoleAPICalled.error");
  EXPECT_EQ(entries[0].text.rfind("boom 42 ", 0), 0U) << entries[0].text;
  EXPECT_EQ(entries[0].url, url);
  EXPECT_EQ(entries[0].line_number, 3);
  EXPECT_TRUE(entries[0].column_number.has_value());
  EXPECT_EQ(entries[1].source, "runtime.consoleAPICalled.assert");
  EXPECT_NE(entries[1].text.find("not equal"), std::string::npos) << entries[1].text;
  EXPECT_EQ(entries[2].source, "runtime.exceptionThrown");
  EXPECT_NE(entries[2].text.find("Error: kaput"), std::string::npos) << entries[2].text;
  EXPECT_EQ(entries[2].url, url);
  EXPECT_EQ(entries[2].line_number, 6);
  // A thrown string has no description: the browser's own words for it stand.
  EXPECT_EQ(entries[3].source, "runtime.exceptionThrown");
  EXPECT_EQ(entries[3].text, "Uncaught") << entries[3].text;

  // With the switch off, nothing more is kept.
  auto later = run<std::size_t>([&]() -> Task<std::size_t> {
    (*page)->capture = false;
    Json params = Json::object();
    params["expression"] = "console.error('unseen'); setTimeout(() => { throw new Error('unseen too'); }, 0); 1";
    auto done = co_await cdp_request(**page, "Runtime.evaluate", params);
    EXPECT_TRUE(done.ok());
    co_await pump_page_events(**page, 300ms);
    co_return (*page)->console.size();
  });
  EXPECT_EQ(later, 4U);
}

TEST_F(CdpPageTest, AFailedMethodSaysWhichAndWhy) {
  auto page = open("about:blank");
  ASSERT_TRUE(page.ok()) << page.error();
  const auto error = run<std::string>([&]() -> Task<std::string> {
    auto reply = co_await cdp_request(**page, "No.suchMethod", Json::object());
    co_return reply ? std::string("ok") : reply.error();
  });
  EXPECT_EQ(error.rfind("CDP No.suchMethod error: ", 0), 0U) << error;
  EXPECT_GT(error.size(), std::string("CDP No.suchMethod error: ").size());
}

TEST_F(CdpPageTest, APageThatNeverFinishesLoadingStaysUsableAndUnloaded) {
  server_.route("GET", "/never", [](const quorvex::testing::RecordedRequest&, quorvex::testing::HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/html");
    out.write("<title>Slow</title><p>still coming");
    out.pause(120s);  // the server's stop cuts it short
  });
  auto page = open(server_.url("/never"));
  ASSERT_TRUE(page.ok()) << page.error();
  const auto url = server_.url("/never");
  const auto state = run<std::pair<bool, std::string>>([&]() -> Task<std::pair<bool, std::string>> {
    // Until the navigation commits the tab shows its first, blank document.
    Json params = Json::object();
    params["expression"] = "location.href + ' ' + document.readyState";
    params["returnByValue"] = true;
    std::string seen;
    for (int i = 0; i < 400 && seen.rfind(url + " ", 0) != 0; ++i) {
      co_await pump_page_events(**page, 50ms);
      auto reply = co_await cdp_request(**page, "Runtime.evaluate", params);
      seen = reply ? (*reply)["result"].value("value", std::string()) : reply.error();
    }
    co_await pump_page_events(**page, 300ms);
    co_await close_page(**page);
    co_return std::pair{(*page)->loaded, seen};
  });
  EXPECT_FALSE(state.first);
  EXPECT_EQ(state.second, url + " loading");
  server_.stop();
}

TEST_F(CdpPageTest, AHungPageEndsTheRequestAtItsTimeLimit) {
  auto page = open("about:blank");
  ASSERT_TRUE(page.ok()) << page.error();
  const auto outcome = run<std::pair<std::string, bool>>([&]() -> Task<std::pair<std::string, bool>> {
    (*page)->request_timeout = 1500ms;
    Json params = Json::object();
    params["expression"] = "while (true) {}";
    auto reply = co_await cdp_request(**page, "Runtime.evaluate", params);
    // The browser still answers for its other tabs, and closes the hung one.
    auto closed = co_await cdp_close_target(browser_, (*page)->target_id(), cancel_);
    co_return std::pair{reply ? std::string("answered") : reply.error(), closed.ok()};
  });
  EXPECT_EQ(outcome.first, "CDP timeout waiting for Runtime.evaluate");
  EXPECT_TRUE(outcome.second);
}

TEST_F(CdpPageTest, StoppingTheActionEndsAWaitingRequest) {
  runtime::CancellationToken stop;
  auto page = run<Result<Page>>([&]() -> Task<Result<Page>> { co_return co_await cdp_open_target(browser_, "about:blank", stop); });
  ASSERT_TRUE(page.ok()) << page.error();
  const auto errors = run<std::vector<std::string>>([&]() -> Task<std::vector<std::string>> {
    auto stopper = [stop]() -> Task<void> {
      co_await runtime::sleep_for(100ms);
      stop.cancel();
    };
    runtime_.spawn(stopper);
    Json params = Json::object();
    params["expression"] = "new Promise(resolve => setTimeout(resolve, 60000))";
    params["awaitPromise"] = true;
    std::vector<std::string> got;
    auto reply = co_await cdp_request(**page, "Runtime.evaluate", params);
    got.push_back(reply ? std::string("answered") : reply.error());
    auto next = co_await cdp_request(**page, "Runtime.evaluate", params);
    got.push_back(next ? std::string("answered") : next.error());
    auto opened = co_await cdp_open_target(browser_, "about:blank", stop);
    got.push_back(opened ? std::string("opened") : opened.error());
    co_await pump_page_events(**page, 60s);  // returns at once
    co_return got;
  });
  EXPECT_EQ(errors, (std::vector<std::string>(3, "The browser action was stopped.")));
}

TEST_F(CdpPageTest, AKilledBrowserEndsRequestsAndTheNextLaunchStartsAnother) {
  auto page = open("about:blank");
  ASSERT_TRUE(page.ok()) << page.error();
  const auto pid = process_->process_id();
  ASSERT_NE(pid, 0U);
  ASSERT_EQ(::kill(-static_cast<pid_t>(pid), SIGKILL), 0);
  const auto outcome = run<std::pair<std::string, Result<LaunchedBrowser>>>(
      [&]() -> Task<std::pair<std::string, Result<LaunchedBrowser>>> {
        Json params = Json::object();
        params["expression"] = "1";
        auto reply = co_await cdp_request(**page, "Runtime.evaluate", params);
        auto relaunched = co_await launch_agent_browser(*process_, AgentBrowserKind::kChromeBeta, cancel_);
        co_return std::pair{reply ? std::string("answered") : reply.error(), std::move(relaunched)};
      });
  EXPECT_EQ(outcome.first, "CDP connection closed");
  ASSERT_TRUE(outcome.second.ok()) << outcome.second.error();
  EXPECT_NE(process_->process_id(), pid);
  EXPECT_NE(outcome.second->pipe, browser_.pipe);
  auto fresh = run<std::string>([&]() -> Task<std::string> {
    auto opened = co_await cdp_open_target(*outcome.second, "about:blank", cancel_);
    if (!opened) co_return opened.error();
    auto text = co_await evaluate_page_text(**opened, 1000);
    co_return text ? text->url : text.error();
  });
  EXPECT_EQ(fresh, "about:blank");
}

}  // namespace
}  // namespace quorvex::browser
