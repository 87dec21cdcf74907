// Search tokens and lower-cased path pieces.

#include "support/text_split.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {
namespace {

using Pieces = std::vector<std::string>;

TEST(TextSplit, IndexTokens) {
  struct Case {
    const char* text;
    Pieces tokens;
  };
  const std::vector<Case> cases = {
      {"parse_JSON the_file x 42 main.rs", {"parse_json", "the_file", "42", "main"}},
      {"αβγ δέλτα", {}},
      {"files_list files", {"files_list"}},
      {"Hello, World! hello", {"hello", "world", "hello"}},
      {"", {}},
      {"a b c TS Json", {}},
      {"naïve", {"na", "ve"}},
      {"undefinedValue undefined", {"undefinedvalue"}},
  };
  for (const Case& c : cases) EXPECT_EQ(index_tokens(c.text), c.tokens) << c.text;
}

TEST(TextSplit, SplitPathLowercase) {
  EXPECT_EQ(split_path_lowercase("/Src//Main.RS/"), (Pieces{"", "src", "", "main.rs", ""}));
  EXPECT_EQ(split_path_lowercase(""), (Pieces{""}));
  EXPECT_EQ(split_path_lowercase("A"), (Pieces{"a"}));
  EXPECT_EQ(split_path_lowercase("Ä/b"), (Pieces{"Ä", "b"}));
}

TEST(TextSplit, ReadBulletNames) {
  struct Case {
    const char* text;
    Pieces names;
  };
  const std::vector<Case> cases = {
      {"- Prefers tabs [tags: style, editor]", {"Prefers tabs"}},
      {"-Prefers tabs\n* Prefers tabs", {}},
      {"  - name [tags: a] x [tags: b]  ", {"name [tags: a] x"}},
      {"- [tags: a]", {"[tags: a]"}},
      {"-", {}},
      {"-   \t", {}},
      {"# Notes\r\n- one\r\n\n\t- two  \n- three [tags:x]\n", {"one", "two", "three"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_bullet_names(c.text), c.names) << c.text;
}

TEST(TextSplit, WordLists) {
  EXPECT_TRUE(is_search_stop_word("undefined"));
  EXPECT_FALSE(is_search_stop_word("Undefined"));
  EXPECT_TRUE(is_extension_word("svelte"));
  EXPECT_FALSE(is_extension_word("c"));
}

TEST(TextSplit, WhiteSpaceWordsAndVerifyCommandWords) {
  using Views = std::vector<std::string_view>;
  struct Case {
    const char* text;
    Views words;
    Views verify_words;
  };
  const std::vector<Case> cases = {
      {"npx tsc --noEmit -p .", {"npx", "tsc", "--noEmit", "-p", "."}, {"npx", "tsc", "-p", "."}},
      {"  tsc\t--no-emit\u00a0--NOEMIT \u3000", {"tsc", "--no-emit", "--NOEMIT"}, {"tsc", "--NOEMIT"}},
      {"a\xff b", {"a\xff", "b"}, {"a\xff", "b"}},  // an ill-formed byte belongs to its word
      {"--noEmit --no-emit", {"--noEmit", "--no-emit"}, {}},
      {" \n ", {}, {}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_white_space_words(c.text), c.words) << c.text;
    EXPECT_EQ(verify_command_words(c.text), c.verify_words) << c.text;
  }
}

}  // namespace
}  // namespace quorvex
