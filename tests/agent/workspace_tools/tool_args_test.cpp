#include "agent/workspace_tools/tool_args.h"

#include <gtest/gtest.h>

#include "agent/core/arguments/tool_input.h"
#include "records/description.h"

namespace quorvex::tools {
namespace {

using List = std::vector<std::string>;

struct PathsArguments {
  std::vector<std::string> paths;
};

const records::RecordDescription<PathsArguments>& describe(records::Tag<PathsArguments>) {
  static const auto description = records::RecordDescription<PathsArguments>("PathsArguments")
                                       .field("paths", &PathsArguments::paths, records::Presence::kDefaulted,
                                              read_loose_text_list);
  return description;
}

TEST(ToolArgs, ListsAreReadFromEveryFormModelsWrite) {
  const struct {
    Json args;
    List want;
  } cases[] = {
      {Json{{"paths", Json::array({" a.ts ", "", "  ", 7, true, nullptr, Json::object(), "b.ts"})}},
       List{"a.ts", "7", "true", "b.ts"}},
      {Json{{"paths", R"(["src/a.ts", " src/b.ts "])"}}, List{"src/a.ts", "src/b.ts"}},
      {Json{{"paths", R"(  ["x"]  )"}}, List{"x"}},
      {Json{{"paths", "[not json"}}, List{"[not json"}},
      {Json{{"paths", R"({"a": 1})"}}, List{R"({"a": 1})"}},
      {Json{{"paths", " src/one.ts "}}, List{"src/one.ts"}},
      {Json{{"paths", 42}}, List{"42"}},
      {Json{{"paths", 1.5}}, List{"1.5"}},
      {Json{{"paths", false}}, List{"false"}},
      {Json{{"paths", nullptr}}, List{}},
      {Json{{"paths", "   "}}, List{}},
      {Json{{"paths", Json::object({{"a", "b"}})}}, List{}},
      {Json{{"other", "x"}}, List{}},
      {Json::array({"x"}), List{}},
  };
  for (const auto& each : cases)
    EXPECT_EQ(read_tool_input_or_empty<PathsArguments>(each.args).paths, each.want) << each.args.dump();
}

}  // namespace
}  // namespace quorvex::tools
