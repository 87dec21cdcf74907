// The result page reader on hand-written pages in DuckDuckGo's HTML markup, and the fragment cleaner.

#include "agent/research/web/duckduckgo_results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

std::string fixture(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/agent/research/web/fixtures" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const WebSearchResult kBorrowChecker{
    "The Borrow Checker & You AA",
    "https://doc.rust-lang.org/book/ch04?q=c++ vs rust",
    "The borrow checker makes sure references are <always> valid \"at compile time\" \u2014 it's strict.",
    "doc.rust-lang.org/book/ch04",
    "2024-03-05T00:00:00.0000000",
};
const WebSearchResult kLearn{"Learn &#xD800; &#4294967296; &#12a; &#X41; &copy; <Rust>",
                             "https://rust-lang.org/learn", "", "", ""};
const WebSearchResult kPercent{"Percent & bytes", "https://example.net/100%zz%4\uFFFD\u00E9", "Odd escapes.",
                               "", ""};
const WebSearchResult kGithub{"rust-lang/rust: Empowering everyone", "https://github.com/rust-lang/rust",
                              "Empowering everyone to build reliable software.", "github.com/rust-lang/rust",
                              ""};

TEST(DuckDuckGoResultPage, ReadsResultsInPageOrderSkippingAdsServiceLinksAndUntitledBlocks) {
  // The page also holds an advertisement, two links back to the service (one of them behind the redirect,
  // in other letter case), a result whose title is only tags and a block without a result link.
  const std::vector<WebSearchResult> expected{kBorrowChecker, kLearn, kPercent, kGithub};
  EXPECT_EQ(parse_duckduckgo_result_page(fixture("result_page.html"), 10), expected);
}

TEST(DuckDuckGoResultPage, LimitCountsZeroAsOneAndStopsAtTwentyFive) {
  struct Case {
    std::size_t limit;
    std::size_t from_thirty;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {7, 7}, {25, 25}, {26, 25}, {100, 25}};
  const std::string thirty = fixture("thirty_results_page.html");
  for (const Case& c : cases) {
    const auto results = parse_duckduckgo_result_page(thirty, c.limit);
    ASSERT_EQ(results.size(), c.from_thirty) << c.limit;
    EXPECT_EQ(results.front().title, "Result number 1");
    EXPECT_EQ(results.front().url, "https://example.com/page1");
    EXPECT_EQ(results.back().title, "Result number " + std::to_string(c.from_thirty));
  }
  EXPECT_EQ(parse_duckduckgo_result_page(fixture("result_page.html"), 0),
            std::vector<WebSearchResult>{kBorrowChecker});
  EXPECT_EQ(parse_duckduckgo_result_page(fixture("result_page.html"), 2),
            (std::vector<WebSearchResult>{kBorrowChecker, kLearn}));
}

TEST(DuckDuckGoResultPage, PagesWithoutResultBlocksGiveNothing) {
  EXPECT_TRUE(parse_duckduckgo_result_page(fixture("no_results_page.html"), 10).empty());
  EXPECT_TRUE(parse_duckduckgo_result_page("", 10).empty());
  EXPECT_TRUE(parse_duckduckgo_result_page("not html at all", 10).empty());
}

TEST(DuckDuckGoResultPage, RedirectTargetsAreDecodedAlone) {
  struct Case {
    const char* href;
    const char* url;
  };
  const Case cases[] = {
      {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fa.example%2Fx%2By+z&amp;rut=1", "https://a.example/x+y z"},
      {"https://duckduckgo.com/l/?kh=-1&uddg=https%3a%2f%2fb.example%2F", "https://b.example/"},
      {"//example.com/plain", "https://example.com/plain"},
      {"/relative?uddg=", ""},                             // an empty target drops the result
      {"https://c.example/%41", "https://c.example/%41"},  // no redirect: the link as it is
  };
  for (const Case& c : cases) {
    const std::string page = std::string("<div class=\"result web-result\"><a class=\"result__a\" href=\"") +
                             c.href + "\">Title</a></div>";
    const auto results = parse_duckduckgo_result_page(page, 5);
    if (std::string(c.url).empty()) {
      EXPECT_TRUE(results.empty()) << c.href;
      continue;
    }
    ASSERT_EQ(results.size(), 1u) << c.href;
    EXPECT_EQ(results[0].url, c.url) << c.href;
  }
}

TEST(HtmlFragmentToText, StripsTagsDecodesReferencesAndFoldsWhiteSpace) {
  struct Case {
    const char* fragment;
    const char* text;
  };
  const Case cases[] = {
      {"one<b>two</b>three", "one two three"},
      {"  a \n\t  b  ", "a b"},
      {"&nbsp;x&nbsp;", "x"},
      {"&amp; &lt; &gt; &quot; &#39; &apos;", "& < > \" ' '"},
      {"&amp;lt;b&amp;gt;", "<b>"},  // doubly escaped: decoded twice
      {"&#x41;&#65;&#x6a;", "AAj"},
      {"&#xD800;", "&#xD800;"},            // a surrogate stays
      {"&#4294967296;", "&#4294967296;"},  // beyond 32 bits stays
      {"&#4294967295;", "&#4294967295;"},  // fits 32 bits but is no character
      {"&#12a;", "&#12a;"},                // hex letters without the x stay
      {"&#X41;", "&#X41;"},                // an upper-case X is not a reference
      {"&copy; &unknown; & &#;", "&copy; &unknown; & &#;"},
      {"&#160;gap&#x3000;", "gap"},  // decoded white space folds too
      {"<p\nclass=\"x\">para</p>", "para"},
      {"a <> b", "a <> b"},
      {"", ""},
      {"caf\u00E9 \u65E5\u672C", "caf\u00E9 \u65E5\u672C"},
  };
  for (const Case& c : cases) EXPECT_EQ(html_fragment_to_text(c.fragment), c.text) << c.fragment;
}

}  // namespace
}  // namespace quorvex::tools
