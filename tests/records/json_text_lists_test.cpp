#include "records/json_text_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::records {
namespace {

using Texts = std::vector<std::string>;

TEST(JsonTextLists, ScalarsHaveTextFormsAndContainersNone) {
  EXPECT_EQ(json_value_text(Json("a b")), "a b");
  EXPECT_EQ(json_value_text(Json(" ")), " ");
  EXPECT_EQ(json_value_text(Json(true)), "true");
  EXPECT_EQ(json_value_text(Json(-3)), "-3");
  EXPECT_EQ(json_value_text(Json(1.5)), "1.5");
  EXPECT_EQ(json_value_text(Json(nullptr)), std::nullopt);
  EXPECT_EQ(json_value_text(Json::array()), std::nullopt);
  EXPECT_EQ(json_value_text(Json::object()), std::nullopt);
}

TEST(JsonTextLists, TrimsAndSkipsBlanksAndOtherValues) {
  EXPECT_EQ(collect_trimmed_json_strings(Json::array({"  a ", "", "   ", 5, nullptr, "b", Json::array({"c"}), "b"})),
            (Texts{"a", "b", "b"}));
  EXPECT_EQ(collect_trimmed_json_strings(Json::array({"\u00a0x\u3000"})), (Texts{"x"}));
  for (const Json& source : {Json(), Json::object(), Json("[\"a\"]"), Json(3)}) {
    EXPECT_TRUE(collect_trimmed_json_strings(source).empty()) << source.dump();
  }
}

}  // namespace
}  // namespace quorvex::records
