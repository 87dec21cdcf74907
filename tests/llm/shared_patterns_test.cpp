#include "llm/shared_patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::llm {
namespace {

TEST(LlmSharedPatterns, PatternsAreTheExactTexts) {
  struct Case {
    const re2::RE2* regex;
    std::size_t bytes;
    int groups;
  };
  const Case cases[] = {
      {&tag_strip_pattern(), 12, 0},         {&numeric_entity_pattern(), 19, 1},
      {&result_date_pattern(), 46, 1},       {&result_link_pattern(), 59, 2},
      {&result_snippet_pattern(), 46, 1},    {&web_result_open_pattern(), 34, 0},
      {&result_url_pattern(), 42, 1},        {&framed_location_pattern(), 37, 3},
      {&arrow_location_pattern(), 23, 3},    {&colon_location_pattern(), 48, 3},
      {&parenthesised_location_pattern(), 51, 3},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.regex->ok()) << c.regex->pattern();
    EXPECT_EQ(c.regex->pattern().size(), c.bytes) << c.regex->pattern();
    EXPECT_EQ(c.regex->NumberOfCapturingGroups(), c.groups) << c.regex->pattern();
  }
  EXPECT_EQ(&tag_strip_pattern(), &tag_strip_pattern());  // built once, shared
}

TEST(LlmSharedPatterns, HtmlPatterns) {
  EXPECT_TRUE(re2::RE2::PartialMatch("a <b> c", tag_strip_pattern()));
  EXPECT_TRUE(re2::RE2::PartialMatch("<a\nhref=x>", tag_strip_pattern()));
  EXPECT_FALSE(re2::RE2::PartialMatch("a <> b", tag_strip_pattern()));

  std::string number;
  EXPECT_TRUE(re2::RE2::PartialMatch("it&#39;s", numeric_entity_pattern(), &number));
  EXPECT_EQ(number, "39");
  EXPECT_TRUE(re2::RE2::PartialMatch("it&#x27;s", numeric_entity_pattern(), &number));
  EXPECT_EQ(number, "x27");

  std::string href, title;
  EXPECT_TRUE(re2::RE2::PartialMatch(R"(<A class="big result__a other" HREF="https://x.test/">The <b>T</b></a>)",
                                     result_link_pattern(), &href, &title));
  EXPECT_EQ(href, "https://x.test/");
  EXPECT_EQ(title, "The <b>T</b>");
  EXPECT_FALSE(re2::RE2::PartialMatch(R"(<a class="result__a2" href="h">t</a>)", result_link_pattern()));

  std::string snippet;
  EXPECT_TRUE(re2::RE2::PartialMatch("<a class=\"result__snippet\">one\ntwo</a><a>x</a>", result_snippet_pattern(),
                                     &snippet));
  EXPECT_EQ(snippet, "one\ntwo");
  EXPECT_TRUE(re2::RE2::PartialMatch(R"(<div class="result web-result ">)", web_result_open_pattern()));
  std::string shown;
  EXPECT_TRUE(re2::RE2::PartialMatch(R"(<a class="result__url" href="h"> x.test/a </a>)", result_url_pattern(), &shown));
  EXPECT_EQ(shown, " x.test/a ");
  std::string date;
  EXPECT_TRUE(re2::RE2::PartialMatch("<span> &nbsp; &nbsp;Mar 3, 2024</span>", result_date_pattern(), &date));
  EXPECT_EQ(date, "Mar 3, 2024");
}

TEST(LlmSharedPatterns, LocationPatterns) {
  std::string file;
  int line = 0, column = 0;
  EXPECT_TRUE(re2::RE2::PartialMatch("error at src/app.ts:12:5 here", colon_location_pattern(), &file, &line, &column));
  EXPECT_EQ(file, "src/app.ts");
  EXPECT_EQ(line, 12);
  EXPECT_EQ(column, 5);
  EXPECT_TRUE(re2::RE2::PartialMatch("Program.cs(10,17): error", parenthesised_location_pattern(), &file, &line,
                                     &column));
  EXPECT_EQ(file, "Program.cs");
  EXPECT_EQ(column, 17);
  EXPECT_TRUE(re2::RE2::PartialMatch("error[E0425]\n  --> src/main.rs:3:9\n", arrow_location_pattern(), &file, &line,
                                     &column));
  EXPECT_EQ(file, "src/main.rs");
  EXPECT_EQ(line, 3);
  EXPECT_TRUE(re2::RE2::PartialMatch("  \u256D\u2500[ lib/a.ts:7:2 ]", framed_location_pattern(), &file, &line,
                                     &column));
  EXPECT_EQ(file, "lib/a.ts");
  EXPECT_EQ(column, 2);
}

TEST(LlmSharedPatterns, TimedClients) {
  EXPECT_EQ(long_http_client().timeout(), std::chrono::seconds(120));
  EXPECT_EQ(medium_http_client().timeout(), std::chrono::seconds(12));
  EXPECT_EQ(short_http_client().timeout(), std::chrono::seconds(8));
  EXPECT_EQ(&short_http_client(), &short_http_client());
}

}  // namespace
}  // namespace quorvex::llm
