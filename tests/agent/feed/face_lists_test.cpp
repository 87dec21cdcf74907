#include "agent/feed/face_lists.h"

#include <gtest/gtest.h>

namespace quorvex::feed {
namespace {

TEST(FaceEvents, OneEventPerFaceWithTheDeltaRepainted) {
  const Json event = Json::parse(R"({"action":"tool","delta":{"arguments":"{}","args":{},"name":"read"}})");
  const auto events = face_events({Json{{"f", 1}}, Json{{"f", 2}}}, event);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], Json::parse(R"({"action":"tool","delta":{"face":{"f":1},"kind":"paint_face","name":"read"}})"));
  EXPECT_EQ(events[1]["delta"]["face"], (Json{{"f", 2}}));

  const Json without_delta = Json::parse(R"({"action":"tool","delta":"text"})");
  const auto copies = face_events({Json{{"f", 1}}, Json{{"f", 2}}}, without_delta);
  EXPECT_EQ(copies, (std::vector<Json>{without_delta, without_delta}));
  EXPECT_TRUE(face_events({}, event).empty());
}

TEST(FacePieceIds, SplitFacesCountFromTheStart) {
  const std::vector<Json> pieces{Json{{"text", "a"}}, Json{{"text", "b"}, {"id", "old"}}};
  const auto split = face_piece_ids(pieces, "call_1", true, 0);
  EXPECT_EQ(split[0], Json::parse(R"({"id":"call_1:p1","text":"a"})"));
  EXPECT_EQ(split[1]["id"], "call_1:p2");
  EXPECT_EQ(face_piece_ids(pieces, "call_1", true, 4)[0]["id"], "call_1:p5");
  const auto whole = face_piece_ids(pieces, "call_1", false, 0);
  EXPECT_EQ(whole[0]["id"], "call_1");
  EXPECT_EQ(whole[1]["id"], "call_1");
}

}  // namespace
}  // namespace quorvex::feed
