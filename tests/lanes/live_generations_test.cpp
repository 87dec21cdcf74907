#include "lanes/live_generations.h"

#include <gtest/gtest.h>

#include "lanes/folder_bindings.h"
#include "lanes/lane_data_home.h"
#include "lanes/lane_reads.h"

namespace quorvex::lanes {
namespace {

using state::ChatLaneState;

TEST(LiveGenerations, ANewGenerationCancelsTheEarlierOne) {
  ChatLaneState lanes;
  auto first = register_live_generation(lanes, "t", std::nullopt);
  auto second = register_live_generation(lanes, "t", std::nullopt);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(second->generation, first->generation + 1);
  EXPECT_TRUE(first->token.is_cancelled());
  EXPECT_FALSE(second->token.is_cancelled());
  EXPECT_EQ(generating_lanes(lanes), (std::vector<std::string>{"t"}));

  EXPECT_FALSE(finish_generation_if_current(lanes, "t", first->generation));
  EXPECT_TRUE(is_lane_generating(lanes, "t"));
  EXPECT_TRUE(finish_generation_if_current(lanes, "t", second->generation));
  EXPECT_FALSE(second->token.is_cancelled()) << "a finished turn's token is left alone";
  EXPECT_FALSE(is_lane_generating(lanes, "t"));
}

TEST(LiveGenerations, StopCancelsAndReportsWhetherThereWasNothing) {
  ChatLaneState lanes;
  EXPECT_TRUE(finish_generation(lanes, "t"));
  auto live = register_live_generation(lanes, "t", std::nullopt);
  EXPECT_FALSE(finish_generation(lanes, "t"));
  EXPECT_TRUE(live->token.is_cancelled());
  EXPECT_TRUE(generating_lanes(lanes).empty());
}

TEST(LiveGenerations, KeysAreUntrimmedAndFoldersComeFromTheBinding) {
  LaneDataHome home;
  ChatLaneState lanes;
  ASSERT_TRUE(bind_chat_folder(lanes, "t", "/src").ok());
  auto padded = register_live_generation(lanes, " t ", std::nullopt);
  EXPECT_EQ(padded->bound_folder, "/src");
  EXPECT_EQ(padded->chat_id, " t ");
  EXPECT_FALSE(is_lane_generating(lanes, "t"));
  EXPECT_TRUE(is_lane_generating(lanes, " t "));
  EXPECT_EQ(register_live_generation(lanes, "unbound", std::nullopt)->bound_folder, std::nullopt);
  EXPECT_GT(padded->started_at_ms, 0);
}

TEST(LiveGenerations, ParentCancellationReachesTheTokenButKeepsTheEntry) {
  ChatLaneState lanes;
  runtime::CancellationToken parent;
  auto live = register_live_generation(lanes, "t", parent);
  parent.cancel();
  EXPECT_TRUE(live->token.is_cancelled());
  EXPECT_TRUE(is_lane_generating(lanes, "t"));
}

TEST(LiveGenerations, FailedLocks) {
  ChatLaneState lanes;
  ASSERT_TRUE(register_live_generation(lanes, "t", std::nullopt).ok());
  try {
    auto guard = lanes.bindings.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(generating_lanes(lanes).empty()) << "the bindings lock is needed too";
  EXPECT_TRUE(is_lane_generating(lanes, "t"));
  try {
    auto guard = lanes.live.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(register_live_generation(lanes, "u", std::nullopt).error(), "Chat lane live registry lock failed.");
  EXPECT_FALSE(finish_generation_if_current(lanes, "t", 1));
  EXPECT_TRUE(finish_generation(lanes, "t"));
  EXPECT_FALSE(is_lane_generating(lanes, "t"));
}

TEST(LiveGenerations, EventPayload) {
  EXPECT_EQ(lane_generating_payload({"a"}),
            (Json{{"generating", Json::array({Json{{"kind", "chat"}, {"chatId", "a"}}})}, {"chatIds", {"a"}}}));
  EXPECT_EQ(lane_generating_payload({}), (Json{{"generating", Json::array()}, {"chatIds", Json::array()}}));
}

}  // namespace
}  // namespace quorvex::lanes
