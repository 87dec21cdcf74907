// Context slots and the CURRENT VERSIONS seat in the current turn's messages.

#include "agent/turn/context/current_versions_seat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/text.h"

namespace quorvex::turn {
namespace {

using llm::ProviderChatMessage;
using Messages = std::vector<ProviderChatMessage>;

ProviderChatMessage message(std::string content, std::optional<std::uint8_t> slot = std::nullopt) {
  ProviderChatMessage out = llm::new_chat_message("user", content);
  out.context_slot = slot;
  return out;
}

// "content" for a plain message, "content@kind" for a slotted one.
std::vector<std::string> seat_shape(const Messages& messages) {
  std::vector<std::string> out;
  for (const auto& held : messages) {
    out.push_back(held.content + (held.context_slot ? "@" + std::to_string(*held.context_slot) : ""));
  }
  return out;
}

using SeatShape = std::vector<std::string>;

TEST(ContextSlots, PutReplacesTheKindExceptTheRepeatableOnes) {
  Messages messages = {message("a", 4), message("b"), message("c", 4), message("d", 11), message("e", 12)};
  put_context_message(messages, 4, message("new"));
  EXPECT_EQ(seat_shape(messages), (SeatShape{"b", "d@11", "e@12", "new@4"}));
  put_context_message(messages, 11, message("more"));
  put_context_message(messages, 12, message("again"));
  EXPECT_EQ(seat_shape(messages), (SeatShape{"b", "d@11", "e@12", "new@4", "more@11", "again@12"}));
}

TEST(CurrentVersionsSeat, SeatBuildsATrimmedCachedSystemMessage) {
  Messages messages = {message("old", 8), message("x")};
  seat_current_versions_message(messages, "  file a\n  ", SeatFingerprints{{"/a.ts", "blocks"}});
  ASSERT_EQ(seat_shape(messages), (SeatShape{"x", "file a@8"}));
  const ProviderChatMessage& seated = messages.back();
  EXPECT_EQ(seated.role, "system");
  EXPECT_TRUE(seated.cache_ephemeral);
  EXPECT_EQ(seated.metadata, Json({{"/a.ts", "blocks"}}));
}

TEST(CurrentVersionsSeat, BlankTextAndValueCases) {
  const struct {
    const char* name;
    std::string text;
    std::optional<SeatFingerprints> fingerprints;
    bool seats;
    std::optional<Json> metadata;
  } cases[] = {
      {"blank text, no value", " \n\t", std::nullopt, false, std::nullopt},
      {"blank text, no fingerprints", " ", SeatFingerprints(), true, Json::object()},
      {"blank text, fingerprints", "", SeatFingerprints{{"/a", "1"}}, true, Json{{"/a", "1"}}},
      {"text, no value", "t", std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    Messages messages = {message("kept")};
    seat_current_versions_message(messages, c.text, c.fingerprints);
    ASSERT_EQ(messages.size(), c.seats ? 2u : 1u) << c.name;
    if (!c.seats) continue;
    EXPECT_EQ(messages.back().content, trimmed(c.text)) << c.name;
    EXPECT_EQ(messages.back().context_slot, kCurrentVersionsSlot) << c.name;
    EXPECT_EQ(messages.back().metadata, c.metadata) << c.name;
  }
}

TEST(CurrentVersionsSeat, UnseatTouchesOnlyTheTail) {
  const struct {
    const char* name;
    std::size_t mark;
    SeatShape after;
  } cases[] = {
      {"mark at the start", 0, {"h", "a", "b", "c"}},
      {"mark inside", 2, {"cv-earlier@8", "h", "a", "b", "c"}},
      {"mark at the end", 7, {"cv-earlier@8", "h", "a", "cv1@8", "b", "cv2@8", "c"}},
      {"mark past the end", 99, {"cv-earlier@8", "h", "a", "cv1@8", "b", "cv2@8", "c"}},
  };
  for (const auto& c : cases) {
    Messages messages = {message("cv-earlier", 8), message("h"),        message("a"), message("cv1", 8),
                         message("b"),             message("cv2", 8), message("c")};
    unseat_current_versions_in_tail(messages, c.mark);
    EXPECT_EQ(seat_shape(messages), c.after) << c.name;
  }
}

TEST(CurrentVersionsSeat, ReseatKeepsEarlierTurnsAndLeavesOneSeatAtTheTailsEnd) {
  Messages messages = {message("cv-earlier", 8), message("h"), message("cv", 8), message("a")};
  reseat_current_versions_text_in_tail(messages, 2, " now ", std::nullopt);
  EXPECT_EQ(seat_shape(messages), (SeatShape{"cv-earlier@8", "h", "a", "now@8"}));
  EXPECT_EQ(messages.back().metadata, std::nullopt);
  messages.push_back(message("later"));

  reseat_current_versions_blocks_in_tail(messages, 2, SeatFingerprints{{"/x.ts", "f"}});
  EXPECT_EQ(seat_shape(messages), (SeatShape{"cv-earlier@8", "h", "a", "later", "@8"}));
  EXPECT_EQ(messages.back().metadata, (Json{{"/x.ts", "f"}}));

  reseat_current_versions_text_in_tail(messages, 2, "both", SeatFingerprints{{"/y.ts", "1"}});
  EXPECT_EQ(seat_shape(messages), (SeatShape{"cv-earlier@8", "h", "a", "later", "both@8"}));
  EXPECT_EQ(messages.back().metadata, (Json{{"/y.ts", "1"}}));

  // A blank text without blocks seats nothing, and the seat already there stays.
  reseat_current_versions_text_in_tail(messages, 2, "   ", std::nullopt);
  EXPECT_EQ(seat_shape(messages), (SeatShape{"cv-earlier@8", "h", "a", "later", "both@8"}));
}

TEST(CurrentVersionsSeat, AMarkPastTheEndSeatsAtTheEnd) {
  Messages messages = {message("cv-earlier", 8), message("a")};
  reseat_current_versions_text_in_tail(messages, 10, "t", std::nullopt);
  EXPECT_EQ(seat_shape(messages), (SeatShape{"cv-earlier@8", "a", "t@8"}));
}

}  // namespace
}  // namespace quorvex::turn
