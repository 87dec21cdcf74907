// The options of the ask tool read for matching the user's chosen ids and for the plain question text.

#include "agent/tools/ask/ask_user_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(AskUserOptions, TheTwoReadingsOfAnOption) {
  struct Case {
    const char* name;
    Json option;
    std::optional<std::string> item;   // "id|label"
    std::optional<std::string> label;  // for the plain text
  };
  const std::vector<Case> cases = {
      {"both", Json{{"id", " pg "}, {"label", " Postgres "}}, "pg|Postgres", "Postgres"},
      {"id only", Json{{"id", "lite"}}, "lite|lite", "lite"},
      {"blank label", Json{{"id", "x"}, {"label", "  "}}, "x|x", std::nullopt},
      {"label no text", Json{{"id", "x"}, {"label", 3}}, "x|x", std::nullopt},
      {"label only", Json{{"label", "Lonely"}}, std::nullopt, "Lonely"},
      {"blank id", Json{{"id", " "}, {"label", "L"}}, std::nullopt, "L"},
      {"id no text", Json{{"id", 1}}, std::nullopt, std::nullopt},
      {"not an object", Json("pg"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = parse_option_item(c.option);
    EXPECT_EQ(item ? std::optional<std::string>(item->id + "|" + item->label) : std::nullopt, c.item);
    EXPECT_EQ(read_option_label(c.option), c.label);
  }
}

TEST(AskUserOptions, CollectingAndMappingKeepTheOrder) {
  const Json options = Json::array({Json{{"id", "a"}, {"label", "Apples"}}, Json{{"label", "No id"}},
                                    Json{{"id", "b"}}, Json{{"id", "a"}, {"label", "Second a"}}});
  const std::vector<QuestionOption> items = collect_option_items(options);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].id, "b");
  EXPECT_EQ(collect_option_labels(options), (std::vector<std::string>{"Apples", "No id", "b", "Second a"}));
  EXPECT_TRUE(collect_option_items(Json{{"id", "a"}}).empty());
  EXPECT_TRUE(collect_option_labels(Json("a")).empty());

  EXPECT_EQ(map_option_ids_to_labels(Json::array({" a ", "zz", "", 4, "b"}), items),
            (std::vector<std::string>{"Apples", "zz", "b"}));
  EXPECT_TRUE(map_option_ids_to_labels(Json("a"), items).empty());
}

TEST(AskUserOptions, LabelsAndChosenIdsOfLooseOptions) {
  const Json options = Json::array({{{"label", "   "}, {"id", "x"}},
                                    {{"id", " x "}},
                                    {{"label", "Yes"}, {"id", "y"}},
                                    {{"label", nullptr}, {"id", "n"}},
                                    {{"label", 3}},
                                    Json::object()});
  EXPECT_EQ(collect_option_labels(options), (std::vector<std::string>{"x", "Yes"}));

  const std::vector<QuestionOption> records{{"a", "Alpha"}, {"b", "Beta"}, {"b", "Second"}};
  EXPECT_EQ(map_option_ids_to_labels(Json::array({" b ", "c", "", "A", 4}), records),
            (std::vector<std::string>{"Beta", "c", "A"}));
  for (const Json& source : {Json(), Json::object(), Json("[\"a\"]")}) {
    EXPECT_TRUE(collect_option_labels(source).empty());
    EXPECT_TRUE(map_option_ids_to_labels(source, {{"a", "A"}}).empty());
  }
}

TEST(AskUserOptions, OptionLinesAreIdColonLabel) {
  EXPECT_EQ(option_lines({{"a", "Apples"}, {"b", ""}}), (std::vector<std::string>{"a: Apples", "b: "}));
}

}  // namespace
}  // namespace quorvex::tools
