#include "records/replies/mise_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::records {
namespace {

TEST(MiseArguments, EveryFieldDefaultsAndTextsAreKeptAsSent) {
  for (const char* text : {"{}", "[]", R"({"reason":"because"})"}) {
    auto mise = read_mise_json(text);
    ASSERT_TRUE(mise.ok()) << text << ": " << mise.error();
    EXPECT_EQ(mise->user_expects, "");
    EXPECT_EQ(mise->ui_work, "");
    EXPECT_TRUE(mise->files_to_load.empty());
  }
  auto mise = read_mise_json(R"({"ui_work":"sometimes","files_to_load":["a.ts","a.ts",""],"user_expects":"x"})");
  ASSERT_TRUE(mise.ok());
  EXPECT_EQ(mise->ui_work, "sometimes");
  EXPECT_EQ(mise->files_to_load, (std::vector<std::string>{"a.ts", "a.ts", ""}));
}

TEST(MiseArguments, ErrorTexts) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"files_to_load":"a.ts"})", "invalid type: string \"a.ts\", expected a sequence at line 1 column 23"},
      {R"({"files_to_load":null})", "invalid type: null, expected a sequence at line 1 column 21"},
      {R"({"user_expects":"a","user_expects":"a"})", "duplicate field `user_expects` at line 1 column 34"},
      {R"(["a","b",[],1])", "trailing characters at line 1 column 13"},
      {"5", "invalid type: integer `5`, expected struct MiseJson at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto mise = read_mise_json(c.text);
    EXPECT_EQ(mise.ok() ? "<ok>" : mise.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace quorvex::records
