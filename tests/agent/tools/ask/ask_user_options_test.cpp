// The options of the ask tool read for matching the user's chosen ids and for the plain question text.

#include "agent/tools/ask/ask_user_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

// The options of one question as the tool reads them from the model's arguments.
std::vector<AskOption> options_of(const Json& options) {
  const AskInput input = read_ask_input(Json{{"questions", Json::array({Json{{"options", options}}})}});
  return input.asked.empty() ? std::vector<AskOption>{} : input.asked.front().options;
}

// The chosen ids of one answer as the tool reads them from the window's reply.
std::vector<std::string> chosen_ids(const Json& option_ids) {
  const AskWindowReply reply = read_ask_window_reply(Json{{"answers", {{"q", {{"optionIds", option_ids}}}}}});
  return reply.given.at("q").option_ids;
}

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
    const std::vector<AskOption> read = options_of(Json::array({c.option}));
    ASSERT_EQ(read.size(), c.option.is_object() ? 1u : 0u);
    auto item = read.empty() ? std::nullopt : parse_option_item(read.front());
    EXPECT_EQ(item ? std::optional<std::string>(item->id + "|" + item->label) : std::nullopt, c.item);
    EXPECT_EQ(read.empty() ? std::nullopt : read_option_label(read.front()), c.label);
  }
}

TEST(AskUserOptions, CollectingAndMappingKeepTheOrder) {
  const std::vector<AskOption> options =
      options_of(Json::array({Json{{"id", "a"}, {"label", "Apples"}}, Json{{"label", "No id"}}, Json{{"id", "b"}},
                              Json{{"id", "a"}, {"label", "Second a"}}}));
  const std::vector<QuestionOption> items = collect_option_items(options);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].id, "b");
  EXPECT_EQ(collect_option_labels(options), (std::vector<std::string>{"Apples", "No id", "b", "Second a"}));
  EXPECT_TRUE(collect_option_items(options_of(Json{{"id", "a"}})).empty());
  EXPECT_TRUE(collect_option_labels(options_of(Json("a"))).empty());

  EXPECT_EQ(map_option_ids_to_labels(chosen_ids(Json::array({" a ", "zz", "", 4, "b"})), items),
            (std::vector<std::string>{"Apples", "zz", "b"}));
  EXPECT_TRUE(map_option_ids_to_labels(chosen_ids(Json("a")), items).empty());
}

TEST(AskUserOptions, LabelsAndChosenIdsOfLooseOptions) {
  const Json options = Json::array({{{"label", "   "}, {"id", "x"}},
                                    {{"id", " x "}},
                                    {{"label", "Yes"}, {"id", "y"}},
                                    {{"label", nullptr}, {"id", "n"}},
                                    {{"label", 3}},
                                    Json::object()});
  EXPECT_EQ(collect_option_labels(options_of(options)), (std::vector<std::string>{"x", "Yes"}));

  const std::vector<QuestionOption> records{{"a", "Alpha"}, {"b", "Beta"}, {"b", "Second"}};
  EXPECT_EQ(map_option_ids_to_labels(chosen_ids(Json::array({" b ", "c", "", "A", 4})), records),
            (std::vector<std::string>{"Beta", "c", "A"}));
  for (const Json& source : {Json(), Json::object(), Json("[\"a\"]")}) {
    EXPECT_TRUE(collect_option_labels(options_of(source)).empty());
    EXPECT_TRUE(map_option_ids_to_labels(chosen_ids(source), {{"a", "A"}}).empty());
  }
}

}  // namespace
}  // namespace quorvex::tools
