// Reading pages for the research tools in the agent browser (a real headless Chromium): a page
// whose text a script writes is read as it renders; without a browser that can start, the HTTP
// reader reads the page instead.

#include "agent/research/web/browser_page_text_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agent/research/web/http_page_text_reader.h"
#include "browser/agent_browser.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/headless_agent_browser.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

using testing::HttpResponseWriter;
using testing::LocalHttpServer;
using testing::RecordedRequest;

constexpr const char* kScriptedPage = R"(<!DOCTYPE html><html><head><title>Rendered notes</title></head>
<body><p id="note">Loading</p>
<script>document.getElementById('note').textContent = 'Written by the page script';</script></body></html>)";

class BrowserPageTextReaderTest : public ::testing::Test {
 protected:
  BrowserPageTextReaderTest() {
    pages_.route("GET", "/notes", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, kScriptedPage, "text/html; charset=utf-8");
    });
  }
  ~BrowserPageTextReaderTest() override {
    browser_.reset();
  }

  PageTextOutcome read(const std::string& url) {
    auto fallback = std::make_shared<HttpPageTextReader>(runtime_);
    BrowserPageTextReader reader(browser_, fallback);
    return runtime::testing::run_task<PageTextOutcome>(
        runtime_, [&] { return reader.read_page_text(url, std::chrono::milliseconds(200), 4000); },
        std::chrono::seconds(90));
  }

  quorvex::testing::TempDir data_;
  LocalHttpServer pages_;
  runtime::Runtime runtime_;
  std::shared_ptr<browser::AgentBrowser> browser_;
};

TEST_F(BrowserPageTextReaderTest, ReadsThePageAsItRenders) {
  browser_ = quorvex::testing::make_headless_agent_browser(runtime_, data_.path());
  const PageTextOutcome outcome = read(pages_.url("/notes"));
  ASSERT_TRUE(outcome.ok) << outcome.error.value_or(outcome.summary);
  EXPECT_EQ(outcome.title, "Rendered notes");
  ASSERT_TRUE(outcome.page_text);
  EXPECT_NE(outcome.page_text->find("Written by the page script"), std::string::npos) << *outcome.page_text;
  EXPECT_EQ(outcome.page_text->find("Loading"), std::string::npos) << *outcome.page_text;
  EXPECT_TRUE(outcome.summary.starts_with("Read ")) << outcome.summary;
}

TEST_F(BrowserPageTextReaderTest, WithoutABrowserToStartThePageIsFetched) {
  browser::AgentBrowserSettings settings = quorvex::testing::headless_agent_browser_settings(data_.path());
  settings.chrome_beta_candidates = {data_.path() / "no-such-browser"};
  browser_ = std::make_shared<browser::AgentBrowser>(runtime_, settings);
  const PageTextOutcome outcome = read(pages_.url("/notes"));
  ASSERT_TRUE(outcome.ok) << outcome.error.value_or(outcome.summary);
  EXPECT_EQ(outcome.title, "Rendered notes");
  ASSERT_TRUE(outcome.page_text);
  EXPECT_NE(outcome.page_text->find("Loading"), std::string::npos) << "the HTML as served, unrendered";
}

TEST(BrowserPageTextOutcome, TakesTheBrowsersAddressTitleAndTextOrItsFailure) {
  browser::BrowserActionOutcome read;
  read.ok = true;
  read.url = "http://127.0.0.1:9/after";
  read.title = "After";
  read.page_text = "text";
  const PageTextOutcome done = page_text_outcome_of("http://127.0.0.1:9/before", read);
  EXPECT_TRUE(done.ok);
  EXPECT_EQ(done.url, "http://127.0.0.1:9/after");
  EXPECT_EQ(done.summary, "Read http://127.0.0.1:9/after\nTitle: After\nChars: 4");
  read.url.reset();
  EXPECT_EQ(page_text_outcome_of("http://127.0.0.1:9/before", read).url, "http://127.0.0.1:9/before");

  browser::BrowserActionOutcome failed;
  failed.summary = "Could not open the page.";
  EXPECT_EQ(page_text_outcome_of("x", failed).error, "Could not open the page.");
  failed.error = "CDP connection closed";
  EXPECT_EQ(page_text_outcome_of("x", failed).error, "CDP connection closed");
  browser::BrowserActionOutcome silent;
  EXPECT_EQ(page_text_outcome_of("x", silent).error, "The page could not be read.");
}

}  // namespace
}  // namespace quorvex::tools
