#include "records/stash_snippet_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records {
namespace {

std::string snippet_input_error_of(const Json& value) {
  auto input = read_stash_snippet_input(value);
  return input.ok() ? "<ok>" : input.error();
}

TEST(StashSnippetInput, ClosedRecordWithDefaults) {
  auto only_content = read_stash_snippet_input(Json{{"content", "  "}});
  ASSERT_TRUE(only_content.ok());
  EXPECT_EQ(only_content->content, "  ");
  EXPECT_EQ(only_content->note, "");
  EXPECT_FALSE(only_content->conversation_id);
  EXPECT_TRUE(only_content->agent_visible);
  EXPECT_TRUE(read_stash_snippet_input(Json::array({"c"}))->agent_visible);

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {{{"content", "c"}, {"tags", Json::array()}},
       "unknown field `tags`, expected one of `content`, `note`, `conversationId`, `messageId`, `sourceRole`, "
       "`agentVisible`"},
      {{{"content", "c"}, {"note", nullptr}}, "invalid type: null, expected a string"},
      {{{"content", "c"}, {"agentVisible", nullptr}}, "invalid type: null, expected a boolean"},
      {{{"content", "c"}, {"messageId", nullptr}}, "<ok>"},
      {{{"note", "n"}}, "missing field `content`"},
      {Json::array(), "invalid length 0, expected struct StashSnippetInput with 6 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(snippet_input_error_of(c.value), c.error) << c.value.dump();
  EXPECT_FALSE(read_stash_snippet_input(Json{{"content", "c"}, {"agentVisible", false}})->agent_visible);
}

}  // namespace
}  // namespace quorvex::records
