#include "app/shell_ports.h"
#include "lanes/live_generations.h"

#include <gtest/gtest.h>

#include "lanes/folder_bindings.h"
#include "lanes/lane_data_home.h"
#include "lanes/lane_reads.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::lanes {
namespace {

using lanes::ChatLaneState;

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
  ChatLaneState lanes({}, home.app_paths());
  const std::string folder = home.folder("src");
  ASSERT_TRUE(bind_chat_folder(lanes, "t", folder).ok());
  auto padded = register_live_generation(lanes, " t ", std::nullopt);
  EXPECT_EQ(padded->bound_folder, folder);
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

TEST(LiveGenerations, HostAnnouncesChangesOnceAttached) {
  auto backend = platform::make_headless_backend();
  std::vector<shell::EventMessage> events;
  backend->set_event_sink([&events](const shell::EventMessage& event) { events.push_back(event); });
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  shell::WindowConfig config;
  config.label = "main";
  ASSERT_TRUE(app.create_window(config).ok());

  lanes::ChatLaneHost host;
  ASSERT_TRUE(start_live_generation(host, "early", std::nullopt).ok());
  EXPECT_TRUE(events.empty()) << "not attached yet";
  host.attach(std::make_shared<app::ShellPorts>(app), &app.runtime());

  auto live = start_live_generation(host, "t", std::nullopt);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "vantor://chat-lane-generating-changed");
  EXPECT_EQ(events[0].payload["chatIds"].size(), 2u);

  EXPECT_TRUE(end_lane_generation(host, "idle"));
  EXPECT_FALSE(end_lane_generation_if_current(host, "t", live->generation + 7));
  EXPECT_EQ(events.size(), 1u) << "nothing removed, nothing announced";

  EXPECT_TRUE(end_lane_generation_if_current(host, "t", live->generation));
  EXPECT_FALSE(end_lane_generation(host, "early"));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].payload, lane_generating_payload({}));
}

// Every announcement as chats start and end generating, and two at once, is the page's record of it: the two
// lists and nothing else, each lane a chat lane of the id at the same place in the ids.
TEST(LiveGenerations, EachAnnouncementIsThePagesRecordOfIt) {
  auto backend = platform::make_headless_backend();
  std::vector<shell::EventMessage> events;
  backend->set_event_sink([&events](const shell::EventMessage& event) { events.push_back(event); });
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  shell::WindowConfig config;
  config.label = "main";
  ASSERT_TRUE(app.create_window(config).ok());
  lanes::ChatLaneHost host;
  host.attach(std::make_shared<app::ShellPorts>(app), &app.runtime());

  auto first = start_live_generation(host, "chat-a", std::nullopt);
  auto second = start_live_generation(host, "chat-b", std::nullopt);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(end_lane_generation_if_current(host, "chat-a", first->generation));
  auto again = start_live_generation(host, "chat-a", std::nullopt);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(end_lane_generation(host, "chat-b"));
  EXPECT_TRUE(end_lane_generation_if_current(host, "chat-a", again->generation));

  const Json schema = records::json_schema(describe(records::Tag<GeneratingChange>{}));
  const std::vector<std::size_t> counts = {1, 2, 1, 2, 1, 0};
  ASSERT_EQ(events.size(), counts.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(events[i].payload.dump());
    const Json& payload = events[i].payload;
    ASSERT_TRUE(payload.is_object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : payload.items()) keys.push_back(key);
    std::vector<std::string> named;
    for (const auto& [key, value] : schema["properties"].items()) named.push_back(key);
    EXPECT_EQ(keys, named);
    auto change = records::read_from_value<GeneratingChange>(payload);
    ASSERT_TRUE(change.ok()) << change.error();
    ASSERT_EQ(change->chat_ids.size(), counts[i]);
    ASSERT_EQ(payload["generating"].size(), counts[i]);
    for (std::size_t at = 0; at < counts[i]; ++at) {
      EXPECT_EQ(payload["generating"][at], (Json{{"kind", "chat"}, {"chatId", change->chat_ids[at]}}));
    }
  }
  EXPECT_EQ(events[1].payload["chatIds"], (Json{"chat-a", "chat-b"}));
}

}  // namespace
}  // namespace quorvex::lanes
