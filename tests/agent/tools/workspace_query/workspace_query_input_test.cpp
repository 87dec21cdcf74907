// The workspace query's arguments read as its input record, with the record engine's error texts.

#include "agent/tools/workspace_query/workspace_query_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(WorkspaceQueryInput, ReadsTheArgumentsOrNamesWhatIsWrong) {
  const auto both = read_workspace_query_input(Json{{"query", " auth "}, {"queries", Json::array({"login", "token"})}, {"x", 1}});
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both.value().query, " auth ");
  EXPECT_EQ(both.value().queries, (std::optional<std::vector<std::string>>{{"login", "token"}}));
  const auto alone = read_workspace_query_input(Json{{"query", "auth"}, {"queries", nullptr}});
  ASSERT_TRUE(alone.ok());
  EXPECT_EQ(alone.value().queries, std::nullopt);

  struct Case {
    Json arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Json::object(), "missing field `query`"},
      {Json{{"query", 3}}, "invalid type: integer `3`, expected a string"},
      {Json{{"query", "a"}, {"queries", "b"}}, "invalid type: string \"b\", expected a sequence"},
  };
  for (const Case& c : cases) {
    const auto read = read_workspace_query_input(c.arguments);
    ASSERT_FALSE(read.ok()) << c.arguments.dump();
    EXPECT_EQ(read.error(), c.error) << c.arguments.dump();
  }
}

}  // namespace
}  // namespace quorvex::tools
