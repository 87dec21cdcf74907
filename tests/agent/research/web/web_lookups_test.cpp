// The domain rules of a web research on result addresses and the breadth-first pick of the pages it
// reads.

#include "agent/research/web/web_lookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(WebLookups, TheHostOfAnAddressIsItsNameAndPortWithoutAUserPart) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://WWW.Example.COM/path?q=1", "example.com"},
      {"example.com/docs", "example.com"},
      {"https://www.www.example.com", "example.com"},
      {"https://evil.com:443/x", "evil.com:443"},
      {"http://WWW.Example.com:8080/", "example.com:8080"},
      {"https://user:pass@evil.com/x", "evil.com"},
      {"https://user@evil.com:8443/x", "evil.com:8443"},
      {"https://good.com@evil.com/", "evil.com"},
      {"https://evil.com?from=good.com/", "evil.com"},
      {"https://evil.com#good.com", "evil.com"},
      {"https://evil.com\\@good.com/", "evil.com"},
      {"https://evil.com./", "evil.com"},
      {"http://[::1]:8080/", "[::1]:8080"},
      {"  https://docs.rs  ", "docs.rs"},
  };
  for (const auto& c : cases) EXPECT_EQ(web_url_host(c.url), c.host) << c.url;
}

TEST(WebLookups, ARuleCoversItsDomainAndSubdomainsOnly) {
  const struct {
    const char* host;
    const char* rule;
    bool matches;
  } cases[] = {
      {"example.com", "example.com", true},
      {"api.example.com", "example.com", true},
      {"badexample.com", "example.com", false},
      {"example.com", " WWW.Example.com ", true},
      {"example.com", "www.", false},
      {"example.com", "", false},
      {"com", "example.com", false},
      {"example.com", "example.com.", true},
  };
  for (const auto& c : cases) EXPECT_EQ(web_domain_matches(c.host, c.rule), c.matches) << c.host << " " << c.rule;
}

TEST(WebLookups, ExcludedRulesWinAndAllowedRulesRestrict) {
  const WebDomainRules rules{{"www.Docs.rs", "example.com"}, {"example.com"}};
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://docs.rs/tokio", true}, {"https://api.docs.rs/x", true},
      {"https://notdocs.rs/", false},  {"https://example.com/a", false},  // in both lists
      {"https://other.org/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(web_domain_allowed(c.url, rules), c.allowed) << c.url;

  // A port, a user part, a query or a closing dot does not carry an excluded host past its rule.
  const WebDomainRules exclude_evil{{}, {"evil.com"}};
  for (const char* url : {"https://evil.com:443/", "https://me@evil.com/", "https://evil.com?x", "https://evil.com./",
                          "https://www.evil.com:8443/a", "https://sub.evil.com:1/"}) {
    EXPECT_FALSE(web_domain_allowed(url, exclude_evil)) << url;
  }
  EXPECT_TRUE(web_domain_allowed("https://notevil.com/", exclude_evil));

  // An allowed rule names the host as it is reached: a port is part of it.
  const struct {
    const char* url;
    const char* rule;
    bool allowed;
  } allowed_cases[] = {
      {"http://127.0.0.1:4000/a", "127.0.0.1", false},
      {"http://127.0.0.1:4000/a", "127.0.0.1:4000", true},
      {"http://127.0.0.1/a", "127.0.0.1", true},
      {"https://docs.rs:443/a", "docs.rs", false},
      {"https://me@docs.rs/a", "docs.rs", true},
  };
  for (const auto& c : allowed_cases) {
    EXPECT_EQ(web_domain_allowed(c.url, WebDomainRules{{c.rule}, {}}), c.allowed) << c.url << " " << c.rule;
  }
  EXPECT_TRUE(web_domain_allowed("https://anything.org/", WebDomainRules{}));
}

TEST(WebLookups, RulesFilterEveryLookupAndKeepEmptyOnes) {
  std::vector<WebLookup> lookups{
      {"a", {{"A", "https://docs.rs/a", "", "", ""}, {"B", "https://spam.com/b", "", "", ""}}},
      {"b", {{"C", "https://spam.com/c", "", "", ""}}},
  };
  apply_web_domain_rules(lookups, WebDomainRules{{}, {"spam.com"}});
  ASSERT_EQ(lookups.size(), 2u);
  ASSERT_EQ(lookups[0].results.size(), 1u);
  EXPECT_EQ(lookups[0].results[0].url, "https://docs.rs/a");
  EXPECT_TRUE(lookups[1].results.empty());
}

WebLookup lookup_of(const std::string& query, const Texts& urls) {
  WebLookup lookup{query, {}};
  for (const std::string& url : urls) lookup.results.push_back({"t", url, "", "", ""});
  return lookup;
}

TEST(WebLookups, PagesArePickedBreadthFirstOnceEachAtMostFour) {
  const struct {
    std::vector<WebLookup> lookups;
    std::vector<WebPageTarget> targets;
  } cases[] = {
      {{lookup_of("x", {"A", "B"}), lookup_of("y", {"C", "A"})}, {{"x", "A"}, {"y", "C"}, {"x", "B"}}},
      {{lookup_of("x", {"1", "2", "3", "4", "5"}), lookup_of("y", {"6", "7"}), lookup_of("z", {"8"})},
       {{"x", "1"}, {"y", "6"}, {"z", "8"}, {"x", "2"}}},
      {{lookup_of("x", {" A ", "", "A", "B"})}, {{"x", "A"}, {"x", "B"}}},
      {{lookup_of("x", {"1", "2", "3", "4", "5", "6", "7"}), lookup_of("y", {})},
       {{"x", "1"}, {"x", "2"}, {"x", "3"}, {"x", "4"}}},
      {{lookup_of("x", {"", "", "", "", "", "", "late"})}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_lookup_results(c.lookups), c.targets);
}

}  // namespace
}  // namespace quorvex::tools
