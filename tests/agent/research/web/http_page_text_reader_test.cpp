// Reading pages over HTTP for the research tools: what of an HTML page is text, and the reader's
// outcomes against a local server of canned pages.

#include "agent/research/web/http_page_text_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/research/web/page_html_text.h"
#include "testing/local_http_server.h"

namespace quorvex::tools {
namespace {

using testing::HttpResponseWriter;
using testing::LocalHttpServer;
using testing::RecordedRequest;

constexpr const char* kArticle = R"(<!DOCTYPE html>
<html><head><title>Tokio &amp; you</title>
<style>body { color: red; }</style>
<script>var tracking = "do not show";</script></head>
<body>
<nav><a href="/">Home</a> | <a href="/docs">Docs</a></nav>
<!-- a comment -->
<article>
<h1>Spawning
 tasks</h1>
<p>Use <code>tokio::spawn</code> to run a task&nbsp;concurrently.</p>
<ul><li>Tasks are cheap.</li><li>Join handles await them.</li></ul>
<noscript>Enable JavaScript</noscript>
<script>alert("hidden")
</script>
</article>
<footer>Cookie settings<br>© 2024</footer>
</body></html>)";

TEST(PageHtmlText, KeepsTheVisibleTextOneBlockALine) {
  EXPECT_EQ(page_html_title(kArticle), "Tokio & you");
  EXPECT_EQ(page_html_text(kArticle),
            "Home | Docs\nSpawning tasks\nUse tokio::spawn to run a task concurrently.\nTasks are cheap.\n"
            "Join handles await them.\nCookie settings\n\u00A9 2024");
  EXPECT_EQ(page_html_title("<p>no title</p>"), "");
  EXPECT_EQ(page_html_text("<p>open <script>never closed"), "open");
  EXPECT_EQ(page_html_text(""), "");
}

class HttpPageTextReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages_.route("GET", "/article", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, kArticle, "text/html; charset=utf-8");
    });
    pages_.route("GET", "/moved", [this](const RecordedRequest&, HttpResponseWriter& out) {
      out.set_header("Location", pages_.url("/article"));
      out.respond(302, "", "text/plain");
    });
    pages_.route("GET", "/notes.txt", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, "  plain notes \n", "text/plain");
    });
    pages_.route("GET", "/logo.png",
                 [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(200, "\x89PNG", "image/png"); });
    pages_.route("GET", "/long", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, "<p>" + std::string(5000, 'x') + "\u00E9\u00E9</p>", "text/html");
    });
  }

  LocalHttpServer pages_;
};

TEST_F(HttpPageTextReaderTest, ReadsTitleAndTextOfHtmlAndPlainPages) {
  const PageTextOutcome read = fetch_page_text(pages_.url("/moved"), 12'000);
  ASSERT_TRUE(read.ok) << read.summary;
  EXPECT_EQ(read.url, pages_.url("/moved"));
  EXPECT_EQ(read.title, "Tokio & you");
  ASSERT_TRUE(read.page_text);
  EXPECT_TRUE(read.page_text->starts_with("Home | Docs\nSpawning tasks\n"));
  EXPECT_EQ(read.summary, "Read " + pages_.url("/moved") + "\nTitle: Tokio & you\nChars: " +
                              std::to_string(read.page_text->size() - 1));  // one two-byte character

  const PageTextOutcome notes = fetch_page_text(pages_.url("/notes.txt"), 12'000);
  ASSERT_TRUE(notes.ok);
  EXPECT_EQ(notes.page_text, "plain notes");
  EXPECT_EQ(notes.summary, "Read " + pages_.url("/notes.txt") + "\nTitle: (untitled)\nChars: 11");
}

TEST_F(HttpPageTextReaderTest, TheTextIsCutToTheLimitHeldWithinItsBounds) {
  const struct {
    std::size_t limit;
    std::size_t chars;
  } cases[] = {{10, 1000}, {4000, 4000}, {5001, 5001}, {100'000, 5002}};
  for (const auto& c : cases) {
    const PageTextOutcome read = fetch_page_text(pages_.url("/long"), c.limit);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.summary.substr(read.summary.rfind(' ') + 1), std::to_string(c.chars)) << c.limit;
  }
}

TEST_F(HttpPageTextReaderTest, FailuresComeBackAsFailedOutcomes) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/";
  const struct {
    std::string url;
    std::string error_start;
  } cases[] = {
      {pages_.url("/missing"), "Page answered HTTP 404 Not Found."},
      {pages_.url("/logo.png"), "Page is not text: image/png"},
      {"ftp://example.com/file", "Only http and https pages can be read: ftp://example.com/file"},
      {"file:///etc/passwd", "Only http and https pages can be read: file:///etc/passwd"},
      {"  ", "Only http and https pages can be read: "},
      {closed, ""},
  };
  for (const auto& c : cases) {
    const PageTextOutcome read = fetch_page_text(c.url, 12'000);
    EXPECT_FALSE(read.ok) << c.url;
    ASSERT_TRUE(read.error) << c.url;
    EXPECT_TRUE(read.error->starts_with(c.error_start)) << *read.error;
    EXPECT_FALSE(read.error->empty());
    EXPECT_EQ(read.summary, *read.error);
    EXPECT_FALSE(read.page_text);
  }
}

}  // namespace
}  // namespace quorvex::tools
