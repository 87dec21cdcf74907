// The bindings file reader on the forms other writers of the file may use: added keys, repeated
// window labels and flags that are not booleans.

#include <gtest/gtest.h>

#include "lanes/chat_lane_persist.h"

namespace quorvex::lanes {
namespace {

TEST(ChatLaneFileReader, AddedKeysAreSkippedWithTheirValues) {
  auto lanes = parse_persisted_lanes(
      R"({"version":3,"bindings":[{"chatId":"t","note":{"x":[1]},)"
      R"("main":{"folder":"/a","isWritable":true,"colour":"red"},"attached":[]}],"extra":null})");
  ASSERT_TRUE(lanes.ok()) << lanes.error();
  EXPECT_EQ(lanes->bindings.at("t").main, (BoundFolder{"/a", true}));
}

TEST(ChatLaneFileReader, ALabelGivenTwiceKeepsTheLaterValue) {
  auto lanes = parse_persisted_lanes(R"({"bindings":[],"layoutByWindow":{"w":"columns"},)"
                                     R"("columnsByWindow":{"w":["a","b"],"w":["c","d","e"]}})");
  ASSERT_TRUE(lanes.ok()) << lanes.error();
  EXPECT_EQ(lanes->columns.at("w"), (std::vector<std::string>{"c", "d", "e"}));
}

TEST(ChatLaneFileReader, FlagsMustBeBooleans) {
  for (const char* flag : {R"("true")", "1", "0", "null"}) {
    const std::string text =
        std::string(R"({"bindings":[{"chatId":"t","main":{"folder":"/a","isWritable":)") + flag +
        R"(},"attached":[]}]})";
    EXPECT_FALSE(parse_persisted_lanes(text).ok()) << text;
  }
}

}  // namespace
}  // namespace quorvex::lanes
