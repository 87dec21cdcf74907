#include "records/lane_id.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::records {
namespace {

std::string lane_id_error_of(const Json& value) {
  auto lane = read_lane_id(value);
  return lane.ok() ? "<ok>" : lane.error();
}

std::string chat_of(const Json& value) { return std::get<LaneChat>(read_lane_id(value).value()).chat_id; }

TEST(LaneId, ObjectAndArrayForms) {
  EXPECT_EQ(chat_of(Json{{"kind", "chat"}, {"chatId", "c1"}}), "c1");
  EXPECT_EQ(chat_of(Json{{"chatId", "c1"}, {"kind", "chat"}, {"other", {1}}}), "c1");
  EXPECT_EQ(chat_of(Json::array({"chat", "c1"})), "c1");
  EXPECT_EQ(chat_of(Json{{"kind", "chat"}, {"chatId", ""}}), "");
}

TEST(LaneId, TagIsCheckedBeforeTheFields) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {{{"chatId", "c"}}, "missing field `kind`"},
      {{{"kind", "chat"}}, "missing field `chatId`"},
      {{{"kind", "chat"}, {"chat_id", "c"}}, "missing field `chatId`"},
      {{{"kind", "Chat"}, {"chatId", "c"}}, "unknown variant `Chat`, expected `chat`"},
      {{{"kind", "desk"}, {"chatId", 5}}, "unknown variant `desk`, expected `chat`"},
      {{{"kind", 1}, {"chatId", "c"}}, "invalid type: integer `1`, expected variant identifier"},
      {{{"chatId", 5}}, "missing field `kind`"},  // a missing tag wins over a bad field
      {{{"kind", "chat"}, {"chatId", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"kind", "chat"}, {"chatId", nullptr}}, "invalid type: null, expected a string"},
      {Json::array(), "missing field `kind`"},
      {Json::array({"chat"}), "invalid length 0, expected struct variant LaneId::Chat with 1 element"},
      {Json::array({"chat", "a", "b"}), "invalid length 2, expected 1 element in sequence"},
      {Json::array({"chat", 5, "b"}), "invalid type: integer `5`, expected a string"},
      {Json::array({true, "a"}), "invalid type: boolean `true`, expected variant identifier"},
      {"chat", "invalid type: string \"chat\", expected internally tagged enum LaneId"},
      {3, "invalid type: integer `3`, expected internally tagged enum LaneId"},
      {nullptr, "invalid type: null, expected internally tagged enum LaneId"},
  };
  for (const auto& c : cases) EXPECT_EQ(lane_id_error_of(c.value), c.error) << c.value.dump();
}

TEST(LaneId, TextForm) {
  auto lane = read_from_text<LaneId>(R"({"chatId": "c", "kind": "chat"})");
  ASSERT_TRUE(lane.ok()) << lane.error();
  EXPECT_EQ(std::get<LaneChat>(*lane).chat_id, "c");
  // Errors about the tag point into the text; errors of the fields set aside with it point at the
  // end of the lane.
  EXPECT_EQ(read_from_text<LaneId>(R"({"kind": "chat", "kind": "chat"})").error(),
            "duplicate field `kind` at line 1 column 23");
  EXPECT_EQ(read_from_text<LaneId>(R"({"chatId": "c"})").error(), "missing field `kind` at line 1 column 15");
  EXPECT_EQ(read_from_text<LaneId>(R"({"kind": "chat", "chatId": "a", "chatId": "b"})").error(),
            "duplicate field `chatId` at line 1 column 46");
  EXPECT_EQ(read_from_text<LaneId>(R"(["chat", 5] )").error(), "invalid type: integer `5`, expected a string at line 1 column 11");
}

TEST(LaneId, WrittenWithTheTagFirstOrSortedAsAValue) {
  const LaneId lane = LaneChat{"c1"};
  EXPECT_EQ(write_json_text(lane).value(), R"({"kind":"chat","chatId":"c1"})");
  EXPECT_EQ(to_json_value(lane).dump(), R"({"chatId":"c1","kind":"chat"})");
  // What the writers produce reads back.
  EXPECT_EQ(chat_of(to_json_value(lane)), "c1");
}

}  // namespace
}  // namespace quorvex::records
