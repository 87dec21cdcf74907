// The lookups a web research call's arguments ask for and the domain rules they set.

#include "agent/tools/web_research/web_research_input.h"
#include "agent/core/arguments/tool_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(WebLookups, QueryFirstThenQueriesTrimmedDistinctInAnyCaseAndAtMostFour) {
  const struct {
    Json arguments;
    Texts lookups;
  } cases[] = {
      {{{"query", "  Rust borrow  "}, {"queries", {"rust BORROW", "tokio"}}}, {"Rust borrow", "tokio"}},
      {{{"query", "q"}, {"queries", {"Q", "a", "", "b", "c", "d"}}}, {"q", "a", "b", "c"}},
      {{{"queries", {"1", "2", "3", "4", "5", "6"}}}, {"1", "2", "3", "4"}},
      {{{"query", "only"}, {"queries", "not an array"}}, {"only"}},
      {{{"queries", Json::array({1, "  ", nullptr, Json::object()})}}, {}},
      {{{"query", 7}, {"queries", Json::array()}}, {}},
      {Json::array({"x"}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(web_lookups_of(read_tool_input_or_empty<WebResearchInput>(c.arguments)), c.lookups) << c.arguments.dump();
}

TEST(WebLookups, DomainRulesAreTheTrimmedTextsOfBothLists) {
  const WebDomainRules rules =
      web_domain_rules_of(read_tool_input_or_empty<WebResearchInput>(
          {{"allowed_domains", {" Docs.rs ", "", 3}}, {"excluded_domains", {"www.spam.com"}}}));
  EXPECT_EQ(rules.allowed, Texts{"Docs.rs"});
  EXPECT_EQ(rules.excluded, Texts{"www.spam.com"});
  EXPECT_TRUE(web_domain_rules_of(read_tool_input_or_empty<WebResearchInput>(Json::object())).empty());
}

}  // namespace
}  // namespace quorvex::tools
