#include "agent/turn/stream/reveal_lane.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::turn {
namespace {

Json text_record(const std::string& content, std::optional<bool> fragment,
                 const std::string& kind = "assistant") {
  Json delta{{"kind", kind}, {"content", content}};
  if (fragment) delta["fragment"] = *fragment;
  return Json{{"turnId", "t1"}, {"delta", delta}};
}

// What the window shows after applying a frame: a fragment extends, anything else replaces.
void apply_frame(std::string& shown, const Json& frame) {
  const Json& delta = frame["delta"];
  if (delta["fragment"].get<bool>()) {
    shown += delta["content"].get<std::string>();
  } else {
    shown = delta["content"].get<std::string>();
  }
}

TEST(RevealLane, WholeTextDeltasContinueOrRestartTheLane) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    bool continues;  // the frame after the second delta is a continuation
  };
  const std::vector<Case> cases = {
      {"extends", "abc", "abcdef", true},      {"same text", "abc", "abc", true},
      {"differs inside", "abc", "abd", false}, {"shorter", "abc", "ab", false},
      {"unrelated", "abc", "xyzxyz", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RevealLane lane;
    ingest_reveal_delta(lane, text_record(c.first, false));
    lane.revealed = 3;
    std::string shown;
    auto first = take_reveal_frame(lane, false);
    ASSERT_TRUE(first);
    apply_frame(shown, *first);
    EXPECT_EQ(shown, c.first.substr(0, 3));

    ingest_reveal_delta(lane, text_record(c.second, std::nullopt));  // no fragment member: whole text
    EXPECT_EQ(lane.text, c.second);
    EXPECT_EQ(lane.resend, !c.continues);
    EXPECT_EQ(lane.revealed, c.continues ? std::min<std::size_t>(3, c.second.size()) : 0u);
    lane.revealed = reveal_lane_total(lane);
    auto next = take_reveal_frame(lane, false);
    if (c.continues && c.second == c.first) {
      EXPECT_FALSE(next);  // nothing new
      continue;
    }
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)["delta"]["fragment"], c.continues);
    apply_frame(shown, *next);
    EXPECT_EQ(shown, c.second);
  }
}

TEST(RevealLane, FramesNeverSplitACharacterAndContinueFromTheSentCut) {
  RevealLane lane;
  ingest_reveal_delta(lane, text_record("h\u00e9", true));
  ingest_reveal_delta(lane, text_record("\u20ac\xF0\x9F\x98\x80z", true));  // hé€😀z
  EXPECT_EQ(reveal_lane_total(lane), 5u);

  std::string shown;
  std::vector<std::string> pieces;
  for (std::size_t revealed : {1u, 2u, 2u, 4u, 5u}) {
    lane.revealed = revealed;
    if (auto frame = take_reveal_frame(lane, false)) {
      pieces.push_back((*frame)["delta"]["content"].get<std::string>());
      apply_frame(shown, *frame);
    }
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"h", "\u00e9", "\u20ac\xF0\x9F\x98\x80", "z"}));
  EXPECT_EQ(shown, lane.text);

  // A whole-text delta that cuts the sent part inside a character invalidates the sent cut.
  RevealLane cut;
  ingest_reveal_delta(cut, text_record("\u00e9\u00e9", false));
  cut.revealed = 2;
  ASSERT_TRUE(take_reveal_frame(cut, false));
  cut.sent_cut = 3;  // inside the second character
  ingest_reveal_delta(cut, text_record("\u00e9\u00e9!", true));
  EXPECT_TRUE(cut.resend);
  EXPECT_EQ(cut.sent_cut, 0u);
}

TEST(RevealLane, FrameCarriesTheEnvelopeAndTheLaneState) {
  RevealLane lane;
  EXPECT_FALSE(take_reveal_frame(lane, true)) << "no envelope, no frame";
  ingest_reveal_delta(lane, text_record("hello", true, "reasoning"));
  EXPECT_FALSE(lane.envelope->at("delta").contains("content"));
  EXPECT_TRUE(reveal_lane_has_backlog(lane));
  EXPECT_FALSE(reveal_lane_is_dirty(lane)) << "nothing revealed, nothing to send";
  EXPECT_FALSE(take_reveal_frame(lane, false));

  lane.revealed = 2;
  EXPECT_TRUE(reveal_lane_is_dirty(lane));
  auto frame = take_reveal_frame(lane, false);
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (Json{{"turnId", "t1"},
                          {"delta",
                           {{"kind", "reasoning"},
                            {"content", "he"},
                            {"fragment", true},
                            {"reveal", true},
                            {"ingestClosed", false},
                            {"revealComplete", false}}}}));
  EXPECT_FALSE(take_reveal_frame(lane, false)) << "an unchanged open lane gives no frame";

  lane.ingest_closed = true;
  EXPECT_TRUE(reveal_lane_is_dirty(lane)) << "the closed flag changed";
  auto closed = take_reveal_frame(lane, false);
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["delta"]["content"], "");
  EXPECT_EQ((*closed)["delta"]["ingestClosed"], true);
  EXPECT_EQ((*closed)["delta"]["revealComplete"], false);

  for (int round = 0; round < 2; ++round) {  // the final form always gives a frame
    auto final_frame = take_reveal_frame(lane, true);
    ASSERT_TRUE(final_frame);
    EXPECT_EQ((*final_frame)["delta"]["content"], round == 0 ? "llo" : "");
    EXPECT_EQ((*final_frame)["delta"]["fragment"], true);
    EXPECT_EQ((*final_frame)["delta"]["revealComplete"], true);
  }
  EXPECT_FALSE(reveal_lane_has_backlog(lane));
  EXPECT_FALSE(reveal_lane_is_dirty(lane));
}

TEST(RevealLane, MalformedDeltasCountAsEmptyWholeTexts) {
  RevealLane lane;
  ingest_reveal_delta(lane, text_record("abc", true));
  lane.revealed = 3;
  Json odd{{"delta", {{"kind", "assistant"}, {"content", 7}, {"fragment", "yes"}}}};
  ingest_reveal_delta(lane, odd);  // content counts as "", fragment as false: the lane restarts empty
  EXPECT_EQ(lane.text, "");
  EXPECT_EQ(lane.revealed, 0u);
  EXPECT_TRUE(lane.envelope);
}

TEST(RevealLane, SeededLaneIsShownAlready) {
  RevealLane lane = seeded_reveal_lane("think");
  EXPECT_FALSE(lane.envelope);
  EXPECT_EQ(lane.revealed, 5u);
  EXPECT_EQ(lane.sent_cut, 5u);
  ingest_reveal_delta(lane, text_record("ing", true, "reasoning"));
  lane.revealed = reveal_lane_total(lane);
  auto frame = take_reveal_frame(lane, false);
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)["delta"]["content"], "ing");
  EXPECT_EQ((*frame)["delta"]["fragment"], true);
}

}  // namespace
}  // namespace quorvex::turn
