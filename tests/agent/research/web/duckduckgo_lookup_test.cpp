// One DuckDuckGo search against a local stand-in of the HTML search endpoint: the form and
// headers posted, the results read from the page, and the failures worded.

#include "agent/research/web/duckduckgo_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/local_duckduckgo.h"
#include "testing/local_http_server.h"

namespace quorvex::tools {
namespace {

using testing::LocalDuckDuckGo;

TEST(DuckDuckGoLookup, PostsTheCleanedQueryAsAFormWithBrowserHeaders) {
  LocalDuckDuckGo search;
  search.set_results("rust & tokio", {{"The <b>Tokio</b> book", "https://tokio.rs/tokio/tutorial?a=1&b=2",
                                       "Async <b>Rust</b> runtime."},
                                      {"Docs", "https://docs.rs/tokio", ""}});
  auto found =
      fetch_duckduckgo_lookup({search.base_url() + "/", "  <i>rust</i> &amp; tokio ", std::nullopt, std::nullopt});
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(found->query, "rust & tokio");
  ASSERT_EQ(found->results.size(), 2u);  // the advertisement is left out
  EXPECT_EQ(found->results[0].title, "The Tokio book");
  EXPECT_EQ(found->results[0].url, "https://tokio.rs/tokio/tutorial?a=1&b=2");
  EXPECT_EQ(found->results[0].snippet, "Async Rust runtime.");
  EXPECT_EQ(found->results[0].display_url, "tokio.rs/tokio/tutorial?a=1&b=2");

  const auto requests = search.requests();
  ASSERT_EQ(requests.size(), 1u);
  const testing::RecordedRequest& post = requests[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.path, "/html/");
  EXPECT_EQ(post.body, "q=rust%20%26%20tokio");
  EXPECT_EQ(post.header("User-Agent"), std::string(kDuckDuckGoUserAgent));
  EXPECT_EQ(post.header("Accept"), "text/html");
  EXPECT_EQ(post.header("Referer"), search.base_url() + "/");
  EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(DuckDuckGoLookup, TheCapKeepsTheFirstResultsAndCountsZeroAsOne) {
  LocalDuckDuckGo search;
  std::vector<testing::CannedSearchResult> many;
  for (int i = 1; i <= 9; ++i) many.push_back({"R" + std::to_string(i), "https://r" + std::to_string(i) + ".org", ""});
  search.set_results("many", many);
  const struct {
    std::optional<std::size_t> cap;
    std::size_t kept;
  } cases[] = {{std::nullopt, 6}, {0, 1}, {3, 3}, {40, 9}};
  for (const auto& c : cases) {
    auto found = fetch_duckduckgo_lookup({search.base_url(), "many", c.cap, std::nullopt});
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->results.size(), c.kept);
    EXPECT_EQ(found->results.front().title, "R1");
  }
  auto none = fetch_duckduckgo_lookup({search.base_url(), "nothing here", std::nullopt, std::nullopt});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->results.empty());
}

TEST(DuckDuckGoLookup, FailuresAreWordedAsTheSearchsOwn) {
  LocalDuckDuckGo search;
  search.set_status("blocked", 403);
  EXPECT_EQ(fetch_duckduckgo_lookup({search.base_url(), "blocked", std::nullopt, std::nullopt}).error(),
            "DuckDuckGo HTML search failed (403 Forbidden).");
  EXPECT_EQ(fetch_duckduckgo_lookup({search.base_url(), " <b></b> ", std::nullopt, std::nullopt}).error(),
            "DuckDuckGo search requires a query.");
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::unused_local_port());
  const auto unreachable = fetch_duckduckgo_lookup({closed, "x", std::nullopt, std::nullopt});
  ASSERT_FALSE(unreachable.ok());
  EXPECT_TRUE(unreachable.error().starts_with("DuckDuckGo request failed: ")) << unreachable.error();
  EXPECT_EQ(search.queries(), std::vector<std::string>{"blocked"});
}

TEST(DuckDuckGoLookup, RedirectsAreFollowedAtMostFiveTimes) {
  testing::LocalHttpServer hops;
  LocalDuckDuckGo search;
  search.set_results("hop", {{"Landed", "https://landed.org", ""}});
  // /hopN answers 307 to /hop(N-1); /hop0 sends the POST on to the search endpoint.
  for (int n = 0; n <= 6; ++n) {
    const std::string next =
        n == 0 ? search.base_url() + "/html/" : hops.url("/hop" + std::to_string(n - 1) + "/html/");
    hops.route("POST", "/hop" + std::to_string(n) + "/html/",
               [next](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
                 out.set_header("Location", next);
                 out.respond(307, "", "text/plain");
               });
  }
  auto five = fetch_duckduckgo_lookup({hops.url("/hop4"), "hop", std::nullopt, std::nullopt});
  ASSERT_TRUE(five.ok()) << five.error();
  EXPECT_EQ(five->results.size(), 1u);
  auto six = fetch_duckduckgo_lookup({hops.url("/hop5"), "hop", std::nullopt, std::nullopt});
  ASSERT_FALSE(six.ok());
  EXPECT_TRUE(six.error().starts_with("DuckDuckGo request failed: ")) << six.error();
}

}  // namespace
}  // namespace quorvex::tools
