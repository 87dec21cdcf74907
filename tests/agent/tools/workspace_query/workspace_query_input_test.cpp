// The workspace query's arguments read loosely as its input record, and the keywords and named
// queries the tool and its results take from it.

#include "agent/tools/workspace_query/workspace_query_input.h"
#include "agent/core/arguments/tool_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(WorkspaceQueryInput, ReadsEveryObjectAndRefusesOnlyOtherArguments) {
  const auto both = read_tool_input<WorkspaceQueryInput>(Json{{"query", " auth "}, {"queries", Json::array({"login", 7})}, {"x", 1}});
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both.value().query, (QueryWord{" auth ", true}));
  EXPECT_EQ(both.value().queries, (QueryWords{{{"login", true}, {"7", false}}, true}));
  for (const Json& arguments : {Json::array({"login"}), Json("login"), Json(), Json(3)}) {
    EXPECT_FALSE(read_tool_input<WorkspaceQueryInput>(arguments).ok()) << arguments.dump();
  }
  for (const Json& value : {Json(), Json::array({"a"}), Json::object(), Json(3), Json("a")}) {
    EXPECT_TRUE(read_tool_input<WorkspaceQueryInput>(Json{{"query", value}, {"queries", value}}).ok()) << value.dump();
  }
}

TEST(WorkspaceQueryInput, TheLookupAndTheResultTakeTheirOwnKeywords) {
  struct Case {
    Json arguments;
    Texts lookup;
    Texts named;
  };
  const Case cases[] = {
      {{{"query", " auth flow "}, {"queries", {"auth flow", 7, "", "token refresh", " token refresh"}}},
       {"auth flow", "7", "token refresh", "token refresh"},
       {"auth flow", "token refresh"}},
      {{{"query", 5}, {"queries", Json::array({"a"})}}, {"a"}, {"a"}},
      {{{"query", 5}}, {"5"}, {}},
      {{{"query", false}}, {"false"}, {}},
      {{{"query", "  "}, {"queries", "not a list"}}, {"not a list"}, {}},
      {{{"query", "q"}, {"queries", " [\"a\", 2.5, null] "}}, {"a", "2.5"}, {"q"}},
      {{{"query", "q"}, {"queries", "[a"}}, {"[a"}, {"q"}},
      {{{"query", "q"}, {"queries", "[]"}}, {"q"}, {"q"}},
      {{{"queries", {"b", "a", "b"}}}, {"b", "a", "b"}, {"b", "a"}},
      {{{"query", Json::array({"a"})}, {"queries", Json::object()}}, {}, {}},
      {Json::object(), {}, {}},
  };
  for (const Case& c : cases) {
    const auto input = read_tool_input<WorkspaceQueryInput>(c.arguments);
    ASSERT_TRUE(input.ok()) << c.arguments.dump();
    EXPECT_EQ(lookup_keywords(input.value()), c.lookup) << c.arguments.dump();
    EXPECT_EQ(named_queries(input.value()), c.named) << c.arguments.dump();
  }
}

TEST(WorkspaceQueryInput, ARunsNamedQueriesGoIntoTheFirstCallsInput) {
  struct Case {
    const char* name;
    std::vector<Json> arguments;  // one per call
    Json merged;                  // the arguments the merged input reads as
  };
  const Case cases[] = {
      {"one call is passed unchanged", {{{"query", " a "}, {"queries", {"a", "b"}}, {"x", 1}}},
       {{"query", " a "}, {"queries", {"a", "b"}}}},
      {"[a], [b, a] and none", {{{"query", "a"}}, {{"queries", {"b", "a"}}}, Json::object()},
       {{"query", "a"}, {"queries", {"a", "b"}}}},
      {"letter case is kept apart", {{{"query", "Cart"}}, {{"query", "cart"}}},
       {{"query", "Cart"}, {"queries", {"Cart", "cart"}}}},
      {"one merged entry leaves the first call's queries", {{{"queries", {"a", 7}}}, {{"query", "a"}}},
       {{"query", "a"}, {"queries", {"a", 7}}}},
      {"first arguments not an object", {Json::array({"a"}), {{"query", "b"}}}, Json::object()},
      {"later arguments not an object", {{{"query", "a"}}, Json::array({"b"})}, {{"query", "a"}}},
      {"no queries at all", {{{"path", "x"}}, Json::object()}, Json::object()},
  };
  for (const Case& c : cases) {
    std::vector<Result<WorkspaceQueryInput>> inputs;
    for (const Json& arguments : c.arguments) inputs.push_back(read_tool_input<WorkspaceQueryInput>(arguments));
    EXPECT_EQ(merged_query_input(inputs), read_tool_input<WorkspaceQueryInput>(c.merged).value()) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools
