#include "agent/tools/shared/lists/json_array_pickers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(JsonArrayPickers, StringPickersTrimAndSkipByTheirRules) {
  const Json strings = Json::array({"  a ", "", "   ", 5, nullptr, "b"});
  EXPECT_EQ(collect_trimmed_json_strings(strings), (Texts{"a", "b"}));
  EXPECT_EQ(collect_trimmed_string_values(strings), (std::vector<Json>{"a", "b"}));

  const Json messages =
      Json::array({{{"content", ""}}, {{"content", 3}}, Json::object(), {{"content", " x "}}, "m"});
  EXPECT_EQ(collect_message_contents(messages), (Texts{"", " x "}));

  const Json ids = Json::array({{{"id", " t1 "}}, {{"id", ""}}, {{"id", 4}}, {{"id", "t2"}}, {{"id", "t2"}}});
  EXPECT_EQ(collect_thread_ids(ids), (Texts{"t1", "t2", "t2"}));
  EXPECT_EQ(collect_turn_ids(ids), (Texts{" t1 ", "", "t2", "t2"}));

  const Json changes =
      Json::array({{{"path", " src/a.ts "}}, {{"path", " "}}, {{"path", nullptr}}, {{"file", "x"}}});
  EXPECT_EQ(collect_trimmed_paths(changes), (Texts{"src/a.ts"}));

  const Json reads = Json::array({{{"text", " body "}}, {{"text", ""}}, {{"text", "  "}}, {{"text", 1}}});
  EXPECT_EQ(collect_result_texts(reads), (Texts{" body ", "  "}));
}

TEST(JsonArrayPickers, MissingResultPathsKeepThePathValueAsItIs) {
  const Json results = Json::array({{{"status", "miss"}, {"path", "a.ts"}},
                                    {{"status", "Miss"}, {"path", "b.ts"}},
                                    {{"status", "miss"}},
                                    {{"status", "miss"}, {"path", 7}},
                                    {{"status", 1}, {"path", "c.ts"}},
                                    {{"status", "hit"}, {"path", "d.ts"}}});
  EXPECT_EQ(collect_missing_result_paths(results), (std::vector<Json>{"a.ts", 7}));
}

TEST(JsonArrayPickers, OnlyAnUnfinishedLastTurnIsDropped) {
  const Json open_last = Json::array(
      {{{"id", "1"}}, {{"id", "2"}, {"completedAt", "t"}}, {{"id", "3"}, {"completedAt", nullptr}}});
  const std::vector<Json> kept = keep_settled_turns(open_last, 2);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]["id"], "1");
  EXPECT_EQ(kept[1]["id"], "2");
  Json closed_last = open_last;
  closed_last[2]["completedAt"] = "t3";
  EXPECT_EQ(keep_settled_turns(closed_last, 2).size(), 3u);
  // A finished turn is kept past the limit, whatever its position.
  EXPECT_EQ(keep_settled_turns(Json::array({{{"completedAt", "t"}}}), 0).size(), 1u);
}

TEST(JsonArrayPickers, NullMembersGoAllTheWayDown) {
  const Json object = {
      {"gone", nullptr}, {"nested", {{"n", nullptr}, {"k", 1}}}, {"list", Json::array({nullptr})}};
  const auto members = strip_null_members(object);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0], (std::pair<std::string, Json>{"list", Json::array({nullptr})}));
  EXPECT_EQ(members[1], (std::pair<std::string, Json>{"nested", Json{{"k", 1}}}));
  EXPECT_EQ(without_null_members(Json::array({object, nullptr})),
            Json::array({Json{{"list", Json::array({nullptr})}, {"nested", {{"k", 1}}}}, nullptr}));
  EXPECT_TRUE(strip_null_members(Json(3)).empty());
}

TEST(JsonArrayPickers, EmptyOrMissingInputsGiveNothing) {
  for (const Json& source : {Json::array(), Json(), Json::object(), Json("text")}) {
    EXPECT_TRUE(collect_trimmed_json_strings(source).empty());
    EXPECT_TRUE(collect_message_contents(source).empty());
    EXPECT_TRUE(collect_turn_ids(source).empty());
    EXPECT_TRUE(collect_thread_ids(source).empty());
    EXPECT_TRUE(collect_trimmed_paths(source).empty());
    EXPECT_TRUE(collect_result_texts(source).empty());
    EXPECT_TRUE(collect_missing_result_paths(source).empty());
    EXPECT_TRUE(keep_settled_turns(source, 5).empty());
  }
}

}  // namespace
}  // namespace quorvex::tools
