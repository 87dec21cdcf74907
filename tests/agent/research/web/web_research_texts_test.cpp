// The texts a web research answers with: the rendered brief and the raw research digest.

#include "agent/research/web/web_research_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;
using records::SummarySource;

TEST(WebResearchTexts, TheScopeNamesOneLookupOrCountsThem) {
  EXPECT_EQ(web_research_scope({}), "public web");
  EXPECT_EQ(web_research_scope({" rust async "}), " rust async ");
  EXPECT_EQ(web_research_scope({"a", "b", "c"}), "3 lookups");
}

TEST(WebResearchTexts, TheBriefListsTheSourcesItDoesNotQuoteUpToEight) {
  const struct {
    Texts lookups;
    std::string brief;
    std::vector<SummarySource> sources;
    std::string text;
  } cases[] = {
      {{"tokio"},
       "  Use tokio::spawn.  ",
       {{"Tokio docs", " https://docs.rs/tokio "}, {" ", "https://tokio.rs"}},
       "# Web Research: tokio\n\nUse tokio::spawn.\n\n## Sources\n1. [Tokio docs](https://docs.rs/tokio)\n"
       "2. [https://tokio.rs](https://tokio.rs)"},
      {{"a", "b"},
       "See HTTPS://DOCS.RS/Tokio for more.",
       {{"Docs", "https://docs.rs/tokio"}, {"Blank", "  "}},
       "# Web Research: 2 lookups\n\nSee HTTPS://DOCS.RS/Tokio for more."},
      {{}, " \n ", {}, "# Web Research: public web\n\nNo brief returned."},
      // The url is looked for in the brief as it came, blanks and all: a padded one the brief quotes
      // bare is still listed, trimmed.
      {{"axum"},
       "Read https://docs.rs/axum.",
       {{"Axum", " https://docs.rs/axum "}, {"Quoted", "https://docs.rs/axum"}},
       "# Web Research: axum\n\nRead https://docs.rs/axum.\n\n## Sources\n1. [Axum](https://docs.rs/axum)"},
  };
  for (const auto& c : cases) EXPECT_EQ(render_web_research_brief(c.lookups, c.brief, c.sources), c.text);

  std::vector<SummarySource> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back({"S" + std::to_string(i), "https://s" + std::to_string(i) + ".org"});
  const std::string text = render_web_research_brief({"x"}, "brief", twelve);
  EXPECT_NE(text.find("\n8. [S8](https://s8.org)"), std::string::npos);
  EXPECT_EQ(text.find("S9"), std::string::npos);
  EXPECT_TRUE(text.ends_with("[S8](https://s8.org)"));
}

TEST(WebResearchTexts, TheDigestShowsThePagesWithTextElseEveryLookupsResults) {
  const std::vector<WebLookup> serps{
      {"rust",
       {{"The Book", "https://doc.rust-lang.org/book", "Learn Rust.", "", ""}, {" ", "https://r.io", " ", "", ""}}},
      {"tokio", {}},
  };
  const std::vector<WebResearchPage> failed{{"https://gone.org", "", "", "timed out", false},
                                            {"https://blank.org", "Blank", "  ", std::nullopt, true}};
  EXPECT_EQ(build_web_research_input({"rust", "tokio"}, failed, serps),
            "# Web Research: 2 lookups\n\nNo page text returned from browser deepen.\n\n## SERP: rust\n"
            "- [The Book](https://doc.rust-lang.org/book)\n  Learn Rust.\n- [https://r.io](https://r.io)\n\n"
            "## SERP: tokio");

  std::vector<WebResearchPage> pages = failed;
  pages.push_back({"https://doc.rust-lang.org/book", "The Book", "Ownership rules.\nBorrowing.", std::nullopt, true});
  pages.push_back({"https://untitled.org", "", "Text.", std::nullopt, true});
  EXPECT_EQ(build_web_research_input({"rust"}, pages, serps),
            "# Web Research: rust\n\n## 1. The Book\nURL: https://doc.rust-lang.org/book\n\nOwnership rules.\n"
            "Borrowing.\n\n## 2. https://untitled.org\nURL: https://untitled.org\n\nText.");
}

}  // namespace
}  // namespace quorvex::tools
