#include "agent/tools/shared/workspace/tool_args.h"

#include <gtest/gtest.h>

namespace quorvex::tools {
namespace {

using List = std::vector<std::string>;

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
    EXPECT_EQ(read_string_list_arg(each.args, "paths"), each.want) << each.args.dump();
}

TEST(ToolArgs, ScalarsHaveTextFormsAndContainersNone) {
  EXPECT_EQ(json_value_text(Json("a b")), "a b");
  EXPECT_EQ(json_value_text(Json(true)), "true");
  EXPECT_EQ(json_value_text(Json(-3)), "-3");
  EXPECT_EQ(json_value_text(Json(nullptr)), std::nullopt);
  EXPECT_EQ(json_value_text(Json::array()), std::nullopt);
  EXPECT_EQ(json_value_text(Json::object()), std::nullopt);
}

}  // namespace
}  // namespace quorvex::tools
