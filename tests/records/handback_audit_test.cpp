#include "records/handback_audit.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::records {
namespace {

constexpr const char* kFourWords = "one of `hand_back`, `hand_back_with_gaps`, `keep_working`, `hand_back_blocked`";

TEST(HandbackVerdict, EnumerationRules) {
  EXPECT_EQ(*read_handback_verdict("hand_back_blocked"), HandbackVerdict::kHandBackBlocked);
  EXPECT_EQ(*read_handback_verdict(Json{{"keep_working", nullptr}}), HandbackVerdict::kKeepWorking);
  EXPECT_EQ(read_handback_verdict("Hand_Back").error(), std::string("unknown variant `Hand_Back`, expected ") + kFourWords);
  EXPECT_EQ(read_handback_verdict(Json{{"keep_working", 1}}).error(), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(read_handback_verdict(Json::object()).error(), "invalid value: map, expected map with a single key");
  EXPECT_EQ(read_handback_verdict(3).error(), "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(write_json_text(HandbackVerdict::kHandBackWithGaps).value(), "\"hand_back_with_gaps\"");
}

TEST(HandbackAudit, VerdictRequiredTextsDefaulted) {
  auto audit = read_handback_audit(Json::array({"keep_working"}));
  ASSERT_TRUE(audit.ok());
  EXPECT_EQ(audit->verdict, HandbackVerdict::kKeepWorking);
  EXPECT_EQ(audit->why, "");
  EXPECT_EQ(read_handback_audit(Json{{"why", "x"}}).error(), "missing field `verdict`");
  EXPECT_EQ(read_handback_audit(Json::array()).error(), "invalid length 0, expected struct HandbackAudit with 5 elements");
  EXPECT_EQ(read_handback_audit(Json{{"verdict", nullptr}}).error(), "invalid type: null, expected string or map");
  EXPECT_EQ(read_from_text<HandbackAudit>(R"({"verdict": null})").error(), "expected value at line 1 column 13");
}

}  // namespace
}  // namespace quorvex::records
