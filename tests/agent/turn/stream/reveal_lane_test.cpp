#include "agent/turn/stream/reveal_lane.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/feed/host_turn_feed_records.h"
#include "records/record_json.h"

namespace quorvex::turn {
namespace {

feed::FeedEnvelope lane_envelope() {
  feed::FeedEnvelope envelope;
  envelope.turn_id = "t1";
  return envelope;
}

void ingest_text(RevealLane& lane, const std::string& content, bool fragment, const std::string& kind = "assistant") {
  ingest_reveal_delta(lane, lane_envelope(), feed::TextDelta{kind, content, fragment});
}

// The frame as the window gets it.
Json written_frame(const std::optional<feed::FeedRecord>& frame) { return feed::write_feed_record(*frame); }

// What the window shows after applying a frame: a fragment extends, anything else replaces.
void apply_frame(std::string& shown, const std::optional<feed::FeedRecord>& frame) {
  const auto& delta = std::get<feed::RevealFrameDelta>(frame->delta);
  if (delta.fragment) {
    shown += delta.content;
  } else {
    shown = delta.content;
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
    ingest_text(lane, c.first, false);
    lane.revealed = 3;
    std::string shown;
    auto first = take_reveal_frame(lane, false);
    ASSERT_TRUE(first);
    apply_frame(shown, first);
    EXPECT_EQ(shown, c.first.substr(0, 3));

    ingest_text(lane, c.second, false);  // a whole text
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
    EXPECT_EQ(written_frame(next)["delta"]["fragment"], c.continues);
    apply_frame(shown, next);
    EXPECT_EQ(shown, c.second);
  }
}

TEST(RevealLane, FramesNeverSplitACharacterAndContinueFromTheSentCut) {
  RevealLane lane;
  ingest_text(lane, "h\u00e9", true);
  ingest_text(lane, "\u20ac\xF0\x9F\x98\x80z", true);  // hé€😀z
  EXPECT_EQ(reveal_lane_total(lane), 5u);

  std::string shown;
  std::vector<std::string> pieces;
  for (std::size_t revealed : {1u, 2u, 2u, 4u, 5u}) {
    lane.revealed = revealed;
    if (auto frame = take_reveal_frame(lane, false)) {
      pieces.push_back(std::get<feed::RevealFrameDelta>(frame->delta).content);
      apply_frame(shown, frame);
    }
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"h", "\u00e9", "\u20ac\xF0\x9F\x98\x80", "z"}));
  EXPECT_EQ(shown, lane.text);

  // A whole-text delta that cuts the sent part inside a character invalidates the sent cut.
  RevealLane cut;
  ingest_text(cut, "\u00e9\u00e9", false);
  cut.revealed = 2;
  ASSERT_TRUE(take_reveal_frame(cut, false));
  cut.sent_cut = 3;  // inside the second character
  ingest_text(cut, "\u00e9\u00e9!", true);
  EXPECT_TRUE(cut.resend);
  EXPECT_EQ(cut.sent_cut, 0u);
}

TEST(RevealLane, FrameCarriesTheEnvelopeAndTheLaneState) {
  RevealLane lane;
  EXPECT_FALSE(take_reveal_frame(lane, true)) << "no envelope, no frame";
  ingest_text(lane, "hello", true, "reasoning");
  EXPECT_EQ(lane.kind, "reasoning");
  EXPECT_EQ(lane.envelope->turn_id, "t1");
  EXPECT_TRUE(reveal_lane_has_backlog(lane));
  EXPECT_FALSE(reveal_lane_is_dirty(lane)) << "nothing revealed, nothing to send";
  EXPECT_FALSE(take_reveal_frame(lane, false));

  lane.revealed = 2;
  EXPECT_TRUE(reveal_lane_is_dirty(lane));
  auto frame = take_reveal_frame(lane, false);
  ASSERT_TRUE(frame);
  Json expected = records::to_json_value(lane_envelope());
  expected["delta"] = Json{{"kind", "reasoning"}, {"content", "he"},         {"fragment", true},
                           {"reveal", true},       {"ingestClosed", false}, {"revealComplete", false}};
  EXPECT_EQ(written_frame(frame), expected);
  EXPECT_FALSE(take_reveal_frame(lane, false)) << "an unchanged open lane gives no frame";

  lane.ingest_closed = true;
  EXPECT_TRUE(reveal_lane_is_dirty(lane)) << "the closed flag changed";
  auto closed = take_reveal_frame(lane, false);
  ASSERT_TRUE(closed);
  EXPECT_EQ(written_frame(closed)["delta"]["content"], "");
  EXPECT_EQ(written_frame(closed)["delta"]["ingestClosed"], true);
  EXPECT_EQ(written_frame(closed)["delta"]["revealComplete"], false);

  for (int round = 0; round < 2; ++round) {  // the final form always gives a frame
    auto final_frame = take_reveal_frame(lane, true);
    ASSERT_TRUE(final_frame);
    EXPECT_EQ(written_frame(final_frame)["delta"]["content"], round == 0 ? "llo" : "");
    EXPECT_EQ(written_frame(final_frame)["delta"]["fragment"], true);
    EXPECT_EQ(written_frame(final_frame)["delta"]["revealComplete"], true);
  }
  EXPECT_FALSE(reveal_lane_has_backlog(lane));
  EXPECT_FALSE(reveal_lane_is_dirty(lane));
}

TEST(RevealLane, AnEmptyWholeTextRestartsTheLaneEmpty) {
  RevealLane lane;
  ingest_text(lane, "abc", true);
  lane.revealed = 3;
  ingest_text(lane, "", false);
  EXPECT_EQ(lane.text, "");
  EXPECT_EQ(lane.revealed, 0u);
  EXPECT_TRUE(lane.envelope);
}

TEST(RevealLane, SeededLaneIsShownAlready) {
  RevealLane lane = seeded_reveal_lane("think");
  EXPECT_FALSE(lane.envelope);
  EXPECT_EQ(lane.revealed, 5u);
  EXPECT_EQ(lane.sent_cut, 5u);
  ingest_text(lane, "ing", true, "reasoning");
  lane.revealed = reveal_lane_total(lane);
  auto frame = take_reveal_frame(lane, false);
  ASSERT_TRUE(frame);
  EXPECT_EQ(written_frame(frame)["delta"]["content"], "ing");
  EXPECT_EQ(written_frame(frame)["delta"]["fragment"], true);
}

}  // namespace
}  // namespace quorvex::turn
