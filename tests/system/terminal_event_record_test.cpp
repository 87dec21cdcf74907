// Terminal event records and version candidates.

#include <gtest/gtest.h>

#include <string>

#include "system/terminal_event_record.h"

namespace quorvex::system {
namespace {

TEST(TerminalEventRecord, SplitsThePacket) {
  auto record = split_text_and_boundary("s1", R"({"text":"done","boundary":{"exit":0}})");
  const std::string packet = R"({\"text\":\"done\",\"boundary\":{\"exit\":0}})";
  EXPECT_EQ(OrderedJson(record).dump(),
            R"({"sessionId":"s1","receipt":"done","boundary":{"exit":0},"packet":")" + packet + R"("})");
  auto broken = split_text_and_boundary("s2", "not json");
  EXPECT_EQ(broken.receipt, "");
  EXPECT_TRUE(broken.boundary.is_null());
  EXPECT_EQ(broken.packet, "not json");
  EXPECT_EQ(split_text_and_boundary("s3", R"({"text":7})").receipt, "");
}

TEST(VersionCandidate, ReadsAndWrites) {
  auto candidate = parse_version_candidate(
      Json{{"name", " node "}, {"version", " 20.1 "}, {"path", 3}, {"default", true}, {"nearest", "true"}});
  ASSERT_TRUE(candidate);
  EXPECT_EQ(*candidate, (VersionCandidate{"node", "20.1", "", true, false, false}));
  EXPECT_EQ(
      version_candidate_to_json(*candidate).dump(),
      R"({"name":"node","version":"20.1","path":"","default":true,"inDeclaredRange":false,"nearest":false})");
  EXPECT_FALSE(parse_version_candidate(Json{{"name", "  "}}));
  EXPECT_FALSE(parse_version_candidate(Json::array()));
}

}  // namespace
}  // namespace quorvex::system
