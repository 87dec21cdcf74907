#include "records/member_readers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::records {
namespace {

TEST(MemberReaders, ReadStringMembersAndNothingElse) {
  const Json holder = {{"padded", "  a b \n"}, {"blank", " \t"}, {"empty", ""}, {"null", nullptr},
                       {"number", 3},          {"flag", true},   {"list", {"x"}}, {"object", {{"k", "v"}}}};
  const struct {
    Json holder;
    const char* key;
    std::string exact;
    std::optional<std::string> trimmed;
    std::optional<std::string> non_blank;
  } cases[] = {
      {holder, "padded", "  a b \n", "a b", "a b"},
      {holder, "blank", " \t", "", std::nullopt},
      {holder, "empty", "", "", std::nullopt},
      {holder, "missing", "", std::nullopt, std::nullopt},
      {holder, "null", "", std::nullopt, std::nullopt},
      {holder, "number", "", std::nullopt, std::nullopt},
      {holder, "flag", "", std::nullopt, std::nullopt},
      {holder, "list", "", std::nullopt, std::nullopt},
      {holder, "object", "", std::nullopt, std::nullopt},
      // A value that is not an object has no members.
      {Json::array({"padded"}), "padded", "", std::nullopt, std::nullopt},
      {Json("padded"), "padded", "", std::nullopt, std::nullopt},
      {Json(), "padded", "", std::nullopt, std::nullopt},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(exact_string_member(each.holder, each.key), each.exact) << each.key;
    EXPECT_EQ(trimmed_string_member(each.holder, each.key), each.trimmed) << each.key;
    EXPECT_EQ(non_blank_string_member(each.holder, each.key), each.non_blank) << each.key;
    // The trimmed text reader beside them gives "" where these give none.
    EXPECT_EQ(string_member(each.holder, each.key), each.trimmed.value_or("")) << each.key;
  }
}

TEST(MemberReaders, TellAStringEqualToAnotherAndAListWithElements) {
  const Json holder = {{"kind", "terminal"}, {"empty", ""}, {"number", 1},
                       {"list", {1}},        {"none", Json::array()}, {"object", {{"a", 1}}}};
  EXPECT_TRUE(string_member_equals(holder, "kind", "terminal"));
  EXPECT_FALSE(string_member_equals(holder, "kind", "terminal "));
  EXPECT_TRUE(string_member_equals(holder, "empty", ""));
  for (const char* key : {"missing", "number", "list"}) EXPECT_FALSE(string_member_equals(holder, key, "")) << key;
  EXPECT_FALSE(string_member_equals(Json::array({"kind"}), "kind", "kind"));

  EXPECT_TRUE(is_non_empty_array_member(holder, "list"));
  for (const char* key : {"none", "object", "kind", "missing"}) {
    EXPECT_FALSE(is_non_empty_array_member(holder, key)) << key;
  }
  EXPECT_FALSE(is_non_empty_array_member(Json::array({1}), "list"));
}

}  // namespace
}  // namespace quorvex::records
